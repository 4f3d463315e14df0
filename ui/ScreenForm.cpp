#include "ui/ScreenForm.h"

#include "shell/ui/AppContext.h"
#include "ui/PictureLibrary.h"

#include <QPainter>

namespace glucalog {

ScreenForm::ScreenForm(AppContext &ctx, const QString &pictureName, QWidget *parent)
    : QWidget(parent), m_ctx(ctx)
{
    setObjectName(pictureName);
    setAttribute(Qt::WA_OpaquePaintEvent);
    img1 = ctx.pictures().load(pictureName);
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

void ScreenForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF4, 0xF7, 0xFA));
    if (!img1.isNull())
        painter.drawImage(0, 0, img1);
}

} // namespace glucalog
