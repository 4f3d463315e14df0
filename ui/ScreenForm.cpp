#include "ui/ScreenForm.h"

#include "context/AppContext.h"
#include "ui/ErrorBoundary.h"
#include "ui/PictureLibrary.h"

#include <QPainter>

#include <utility>

namespace glucalog {

namespace {
// Text lines of the headings, by the screen's picture.
constexpr std::pair<const char *, int> kHeaderLines[] = {
    {"DOWNLOAD", 183}, {"DATAVIEW", 184}, {"DATALIST", 185}, {"NEWUSER", 186}, {"GRAPHDEV", 187},
    {"GRAPHAVG", 188}, {"GRAPHPIE", 189}, {"SETUP", 190},    {"REPORT", 191}};
// The band the pictures leave for the heading, right of their glyph.
const QRect kHeaderBand(42, 0, 774, 36);
} // namespace

ScreenForm::ScreenForm(AppContext &ctx, const QString &pictureName, QWidget *parent)
    : QWidget(parent), m_ctx(ctx)
{
    setObjectName(pictureName);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Most screens are not shown in a session: their pictures are decoded when
    // first painted.
    img1.set(ctx.pictures(), pictureName);
    for (const auto &[name, line] : kHeaderLines)
        if (pictureName == QLatin1String(name))
            m_headerLine = line;
    // The heading follows a new language at once.
    connect(&ctx.texts(), &TextTable::changed, this, guarded([this] { update(kHeaderBand); }));
}

QString ScreenForm::headerText() const
{
    return m_headerLine >= 0 ? m_ctx.texts().text(m_headerLine) : QString();
}

QLabel *ScreenForm::createTitle()
{
    auto *title = new QLabel(this);
    title->setGeometry(24, 90, 400, 30);
    QFont font = title->font();
    font.setPointSize(14);
    font.setBold(true);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: #1d3b57;"));
    return title;
}

void ScreenForm::frameMemo(QWidget *memo)
{
    // The style's frame is drawn as lines between pixels, which a fractional scale
    // can drop; a style sheet border fills whole device pixels.
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid #8a9bb0; background: white; }"));
}

void ScreenForm::paintEvent(QPaintEvent *)
{
    const QImage &picture = img1.image(m_ctx.pictures(), this, devicePixelRatioF());
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF4, 0xF7, 0xFA));
    if (picture.isNull())
        return;
    painter.drawImage(0, 0, picture);
    QFont font = this->font();
    font.setPixelSize(17);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(0x2e, 0x3d, 0x4f));
    painter.drawText(kHeaderBand, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, headerText());
}

} // namespace glucalog
