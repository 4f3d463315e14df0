/*
 * Builds a mailto link from three texts, each percent-encoded on its own so that the separators
 * between them stay unambiguous.
 */
#include "report/MailLink.h"

#include <QUrl>

namespace glucalog {

namespace {

// Characters an address may carry as they are (the scheme's "some-delims").
const QByteArray kAddressKeeps = QByteArrayLiteral("!$'()*+,;:@");

QString encoded(const QString &text, const QByteArray &keep = {})
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
}

QString withCrLf(QString text)
{
    // Breaks are first reduced to a single LF, so an existing CR LF is not doubled: "a\r\nb\rc"
    // ends as "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

} // namespace

QString mailtoLink(const QString &to, const QString &subject, const QString &message)
{
    // One arg() call fills all three places. With chained calls an encoded comma, "%2C", in the
    // subject would be taken for place marker 2.
    return QStringLiteral("mailto:%1?Subject=%2&Body=%3")
        .arg(encoded(to, kAddressKeeps), encoded(withCrLf(subject)), encoded(withCrLf(message)));
}

} // namespace glucalog
