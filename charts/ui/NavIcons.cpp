/*
 * Builds the row of picture buttons that leads from one chart screen to another, and draws the
 * pictures in code instead of loading them. makeNavRow creates the buttons, gives five of them an
 * icon and a click handler that calls a show action of the data module, then has captionNavRow set
 * their texts and keys. That last step stands apart so it can be repeated on an existing row.
 * NavGlyph ties the parts together: it picks the drawing, the key and the button belonging to the
 * current screen.
 */
#include "charts/ui/NavIcons.h"

#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "ui/ErrorBoundary.h"
#include "ui/KeyboardAccess.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace glucalog {

namespace {

const QColor kInk(0x1d, 0x3b, 0x57);

constexpr int kRowTop = 38;
constexpr QSize kButtonSize(60, 45);

} // namespace

QToolButton *makeNavButton(QWidget *screen, const QString &name, int left)
{
    auto *button = new QToolButton(screen);
    button->setObjectName(name);
    button->setGeometry(QRect(QPoint(left, kRowTop), kButtonSize));
    button->setCheckable(true);
    button->setAutoRaise(true);
    // The row stands on the panel's top edge: the highlight stays below it.
    button->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; border-radius: 6px; margin-top: 9px; background: transparent; }"
        "QToolButton:hover { background: #eaf1f8; }"
        "QToolButton:checked { background: #d6e8fa; border: 1px solid #2a6fb0; }"));
    return button;
}

QIcon navIcon(NavGlyph glyph)
{
    // A new QImage holds undefined pixels, so it is cleared to transparent before anything is
    // drawn.
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kInk, 2));
    switch (glyph) {
    case NavGlyph::Trend: {
        p.drawLine(4, 28, 28, 28);
        p.drawLine(4, 4, 4, 28);
        QPainterPath path(QPointF(6, 22));
        path.lineTo(12, 14);
        path.lineTo(18, 19);
        path.lineTo(27, 7);
        p.drawPath(path);
        break;
    }
    case NavGlyph::Pie:
        p.setBrush(QColor(0x11, 0x8D, 0xF6));
        p.drawEllipse(QRect(4, 4, 24, 24));
        p.setBrush(QColor(0xFF, 0xD2, 0x1D));
        // Angles count in sixteenths of a degree from three o'clock, and negative spans run
        // clockwise: this sector goes from 90 down to -20 degrees, the next on to -70, and the
        // full disc underneath shows in the remaining 200.
        p.drawPie(QRect(4, 4, 24, 24), 90 * 16, -110 * 16);
        p.setBrush(QColor(0xD3, 0x0B, 0x0B));
        p.drawPie(QRect(4, 4, 24, 24), -20 * 16, -50 * 16);
        break;
    case NavGlyph::Dots:
        p.drawLine(4, 28, 28, 28);
        p.drawLine(4, 4, 4, 28);
        p.setBrush(kInk);
        for (const QPoint &dot : {QPoint(9, 20), QPoint(14, 12), QPoint(19, 17), QPoint(24, 8), QPoint(22, 22)})
            p.drawEllipse(dot, 2, 2);
        break;
    case NavGlyph::List:
        for (int y = 7; y <= 25; y += 6) {
            p.drawLine(5, y, 8, y);
            p.drawLine(12, y, 27, y);
        }
        break;
    case NavGlyph::Patients:
        p.drawEllipse(QRect(11, 4, 10, 10));
        // The rectangle reaches y 36, past the 32 pixel image, but only the upper half of its
        // circle is drawn.
        p.drawArc(QRect(6, 16, 20, 20), 0, 180 * 16);
        break;
    case NavGlyph::Save:
        p.drawRoundedRect(QRect(5, 5, 22, 22), 2, 2);
        p.drawRect(QRect(10, 5, 12, 7));
        p.drawRect(QRect(9, 17, 14, 10));
        break;
    }
    return QIcon(QPixmap::fromImage(image));
}

NavRow makeNavRow(QWidget *screen, AppContext &ctx, const QString &dataViewName, NavGlyph own)
{
    NavRow row;
    row.dataSave = makeNavButton(screen, QStringLiteral("btnDataSave"), 278);
    row.dataSave->hide();
    struct Nav
    {
        // Refers to a field of row, so the loop below fills row through this table.
        QToolButton *&button;
        QString name;
        int left;
        NavGlyph glyph;
        void (TMainDM::*action)();
    };
    const Nav navs[] = {
        {row.dataView, dataViewName, 507, NavGlyph::Patients, &TMainDM::actDataViewShow},
        {row.devGraph, QStringLiteral("btnDevGraph"), 587, NavGlyph::Trend, &TMainDM::actGraphDevShow},
        {row.pieGraph, QStringLiteral("btnPieGraph"), 648, NavGlyph::Pie, &TMainDM::actGraphPieShow},
        {row.avgGraph, QStringLiteral("btnAvgGraph"), 709, NavGlyph::Dots, &TMainDM::actGraphAvgShow},
        {row.dataListView, QStringLiteral("btnDataListView"), 770, NavGlyph::List, &TMainDM::actDataListView},
    };
    for (const Nav &nav : navs) {
        nav.button = makeNavButton(screen, nav.name, nav.left);
        nav.button->setIcon(navIcon(nav.glyph));
        nav.button->setIconSize(QSize(32, 32));
        // Copied out of the table because the handler outlives it; ctx is held by reference and
        // must outlive the screen.
        const auto action = nav.action;
        const bool isOwn = nav.glyph == own;
        // The data module is made after the screens: reach it at click time.
        QObject::connect(nav.button, &QToolButton::clicked, screen, guarded([&ctx, action, isOwn, button = nav.button] {
            // A checkable button has already toggled itself when clicked arrives. Setting the
            // state again keeps the own button checked and the others unchecked, however often
            // they are clicked.
            button->setChecked(isOwn);
            (ctx.mainDM->*action)();
        }));
    }
    // makeNavButton makes its buttons checkable; this one must not be, and setChecked in its
    // handler then has no effect.
    row.dataView->setCheckable(false);
    captionNavRow(row, ctx.texts());
    return row;
}

QKeySequence navKey(NavGlyph glyph)
{
    switch (glyph) {
    case NavGlyph::Patients: return QKeySequence(Qt::CTRL | Qt::Key_1);
    case NavGlyph::Trend: return QKeySequence(Qt::CTRL | Qt::Key_2);
    case NavGlyph::Pie: return QKeySequence(Qt::CTRL | Qt::Key_3);
    case NavGlyph::Dots: return QKeySequence(Qt::CTRL | Qt::Key_4);
    case NavGlyph::List: return QKeySequence(Qt::CTRL | Qt::Key_5);
    case NavGlyph::Save: return QKeySequence(Qt::CTRL | Qt::Key_S);
    }
    // Reached only by a value outside the enumeration; an empty sequence stands for no key.
    return {};
}

// Expects a row filled by makeNavRow; the hidden dataSave gets neither text nor key here.
void captionNavRow(const NavRow &row, const TextTable &texts)
{
    captionPictureButton(row.dataView, texts.text(TextLine::Back), navKey(NavGlyph::Patients));
    captionPictureButton(row.devGraph, texts.text(TextLine::Deviation), navKey(NavGlyph::Trend));
    captionPictureButton(row.pieGraph, texts.text(TextLine::TargetRange), navKey(NavGlyph::Pie));
    captionPictureButton(row.avgGraph, texts.text(TextLine::Dot), navKey(NavGlyph::Dots));
    captionPictureButton(row.dataListView, texts.text(TextLine::Logbook), navKey(NavGlyph::List));
}

} // namespace glucalog
