/*
 * Checks that a recipient, a subject and a message become a mailto link in which no field can
 * spill into another. Each case is compared with the exact link and then taken apart again by
 * decode(), which must give back the original fields. Only line ends may differ, as the link
 * carries them all as CR LF.
 */
#include "report/MailLink.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace glucalog;

namespace {

struct MailCase
{
    const char *to;
    const char *subject;
    const char *message;
    const char *link;
};

// The fields of a link, decoded.
struct Fields
{
    QString to, subject, body;
};

// Accepts only one shape: mailto:, recipient, ?Subject=, &Body=, with a single ? and a single & in
// the whole link. Otherwise all fields come back empty, so an unescaped ? or & in a field makes
// the comparison fail.
Fields decode(const QString &link)
{
    const QString prefix = QStringLiteral("mailto:");
    const int query = link.indexOf(QLatin1Char('?'));
    const int body = link.indexOf(QLatin1String("&Body="));
    const int subject = query + int(strlen("?Subject="));
    Fields f;
    if (!link.startsWith(prefix) || query < 0 || body < 0
        || link.mid(query, subject - query) != QLatin1String("?Subject=")
        || link.indexOf(QLatin1Char('&')) != body || link.indexOf(QLatin1Char('?'), query + 1) >= 0)
        return f;
    f.to = QUrl::fromPercentEncoding(link.mid(prefix.size(), query - prefix.size()).toLatin1());
    f.subject = QUrl::fromPercentEncoding(link.mid(subject, body - subject).toLatin1());
    // 6 is the length of &Body=.
    f.body = QUrl::fromPercentEncoding(link.mid(body + 6).toLatin1());
    return f;
}

// Expects text with bare line feeds; an existing CR LF would become CR CR LF.
QString crlf(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

} // namespace

TEST(MailLinkTest, EncodesEveryFieldAndDecodesBack)
{
    const MailCase cases[] = {
        {"doc@clinic.example", "Glucose report", "Line one\nLine two",
         "mailto:doc@clinic.example?Subject=Glucose%20report&Body=Line%20one%0D%0ALine%20two"},
        {"doc@clinic.example", "a&b=c", "50% #1? yes",
         "mailto:doc@clinic.example?Subject=a%26b%3Dc&Body=50%25%20%231%3F%20yes"},
        {"doc@clinic.example?cc=spy@evil.example", "x", "y",
         "mailto:doc@clinic.example%3Fcc%3Dspy@evil.example?Subject=x&Body=y"},
        {"a&b#c%d@x.example", "", "",
         "mailto:a%26b%23c%25d@x.example?Subject=&Body="},
        {"a@x.example,b@x.example", "Café", "\xED\x95\x9C\nbye",
         "mailto:a@x.example,b@x.example?Subject=Caf%C3%A9&Body=%ED%95%9C%0D%0Abye"},
        {"m@x.example", "tab\there", "cr\r\nlf\rend",
         "mailto:m@x.example?Subject=tab%09here&Body=cr%0D%0Alf%0D%0Aend"},
    };
    for (const MailCase &c : cases) {
        const QString to = QString::fromUtf8(c.to);
        const QString subject = QString::fromUtf8(c.subject);
        const QString message = QString::fromUtf8(c.message);
        const QString link = mailtoLink(to, subject, message);
        EXPECT_EQ(link.toStdString(), c.link) << c.subject;
        const Fields back = decode(link);
        EXPECT_EQ(back.to, to) << c.link;
        EXPECT_EQ(back.subject, subject) << c.link;
        QString expectedBody = message;
        // The pairs must be replaced before the single returns, or each CR LF would count as two
        // line ends. Thus cr\r\nlf\rend becomes three lines, and crlf() then joins them with CR
        // LF.
        expectedBody.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        EXPECT_EQ(back.body, crlf(expectedBody)) << c.link;
    }
}
