#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace glucalog::test {

// poppler-utils on a PDF the program wrote or a printer received.
inline QString popplerTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString() << " did not finish";
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString pdfInfo(const QString &pdf)
{
    return popplerTool(QStringLiteral("pdfinfo"), {pdf});
}

inline int pdfPages(const QString &pdf)
{
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(pdfInfo(pdf));
    return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// One page's text, laid out as on the page.
inline QString pdfPageText(const QString &pdf, int page)
{
    const QString n = QString::number(page);
    return popplerTool(QStringLiteral("pdftotext"),
                       {QStringLiteral("-layout"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, QStringLiteral("-")});
}

} // namespace glucalog::test
