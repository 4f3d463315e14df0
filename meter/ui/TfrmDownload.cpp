#include "meter/ui/TfrmDownload.h"

#include "context/AppContext.h"

#include <QPainter>

#include <algorithm>

namespace glucalog {

namespace {

// A meter with its display dark: the user still has to switch it on.
QPixmap meterSwitchedOff()
{
    QPixmap pixmap(180, 260);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x6b, 0x7f, 0x93), 3));
    p.setBrush(QColor(0xf7, 0xf9, 0xfb));
    p.drawRoundedRect(QRectF(10, 10, 160, 240), 28, 28);
    p.setBrush(QColor(0x3a, 0x44, 0x4e));
    p.drawRoundedRect(QRectF(30, 40, 120, 90), 8, 8);
    p.setBrush(QColor(0xc9, 0xd4, 0xdf));
    p.drawEllipse(QPointF(65, 180), 16, 16);
    p.drawEllipse(QPointF(115, 180), 16, 16);
    p.setBrush(QColor(0x9a, 0xa8, 0xb6));
    p.drawRect(QRectF(78, 238, 24, 20));
    return pixmap;
}

} // namespace

TfrmDownload::TfrmDownload(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("DOWNLOAD"))
{
    imgLCD_OFF = new QLabel(this);
    imgLCD_OFF->setObjectName(QStringLiteral("imgLCD_OFF"));
    imgLCD_OFF->setGeometry(327, 150, 180, 260);

    tntlCOMM_Status = new QLabel(QStringLiteral("Searching"), this);
    tntlCOMM_Status->setObjectName(QStringLiteral("tntlCOMM_Status"));
    tntlCOMM_Status->setAlignment(Qt::AlignCenter);
    tntlCOMM_Status->setGeometry(167, 440, 500, 40);
    QFont font = tntlCOMM_Status->font();
    font.setPointSize(18);
    font.setBold(true);
    tntlCOMM_Status->setFont(font);
    tntlCOMM_Status->setStyleSheet(QStringLiteral("color: #1d3b57;"));

    CGauge1 = new QProgressBar(this);
    CGauge1->setObjectName(QStringLiteral("CGauge1"));
    CGauge1->setGeometry(167, 500, 500, 32);
    CGauge1->setFormat(QStringLiteral("%p%"));
    CGauge1->setAlignment(Qt::AlignCenter);

    tntlNotice = new QLabel(this);
    tntlNotice->setObjectName(QStringLiteral("tntlNotice"));
    tntlNotice->setAlignment(Qt::AlignCenter);
    tntlNotice->setWordWrap(true);
    tntlNotice->setGeometry(117, 545, 600, 60);
    QFont noticeFont = tntlNotice->font();
    noticeFont.setPointSize(12);
    noticeFont.setBold(true);
    tntlNotice->setFont(noticeFont);
    tntlNotice->setStyleSheet(QStringLiteral("color: #a03a12;"));
    tntlNotice->hide();
    actDownloadInit();
}

void TfrmDownload::setNotice(const QString &text)
{
    tntlNotice->setText(text);
    tntlNotice->setVisible(!text.isEmpty());
}

void TfrmDownload::actDownloadInit()
{
    // DownloadHost::transferAnnounced sets the maximum to the reading count, e.g. 250, so it has
    // to go back to 100 along with the value.
    CGauge1->setMaximum(100);
    CGauge1->setValue(0);
}

void TfrmDownload::setProgress(int value)
{
    // A meter may send more readings than it announced: the bar stays full
    // rather than ignoring the value.
    CGauge1->setValue(std::clamp(value, CGauge1->minimum(), CGauge1->maximum()));
}

void TfrmDownload::setProgressMaximum(int readingCount)
{
    // A range of 0 to 0 would turn the bar into a busy indicator.
    CGauge1->setMaximum(std::max(readingCount, 1));
}

void TfrmDownload::actDataListView()
{
    m_ctx.navigator().showLogbookAfterDownload();
}

void TfrmDownload::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    // Drawn when first needed: the screen is built at start-up, before anyone
    // asks for a download.
    if (imgLCD_OFF->pixmap().isNull())
        imgLCD_OFF->setPixmap(meterSwitchedOff());
    imgLCD_OFF->show();
    setStatus(m_ctx.texts().text(TextLine::Connecting));
}

} // namespace glucalog
