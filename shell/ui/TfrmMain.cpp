#include "shell/ui/TfrmMain.h"

#include "charts/ui/TfrmGraphAvg.h"
#include "charts/ui/TfrmGraphDev.h"
#include "charts/ui/TfrmGraphPie.h"
#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "meter/ui/TfrmDownload.h"
#include "report/ui/TfrmReport.h"
#include "shell/ui/KeyList.h"
#include "shell/ui/TfrmSetup.h"
#include "store/Errors.h"
#include "ui/ErrorBoundary.h"
#include "ui/FitText.h"
#include "ui/KeyboardAccess.h"
#include "ui/PictureLibrary.h"
#include "views/ui/TfrmDataList.h"
#include "views/ui/TfrmDataView.h"
#include "views/ui/TfrmNewUser.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace glucalog {

namespace {
constexpr int kSmallScreenHeight = 800;
// Where the pictures leave room for the subtitle (welcome only) and the tagline.
constexpr int kContentWidth = TfrmMain::kClientWidth - TfrmMain::kButtonColumnWidth;
// The narrowest the button column gets, so that the content beside it never
// scrolls sideways on a screen 960 wide (1920 at 200 %).
constexpr int kNarrowColumnWidth = 108;
const QRect kSubtitleRect(0, 360, kContentWidth, 36); // on the content canvas
const QRect kTaglineRect(58, 44, TfrmMain::kButtonColumnWidth - 62, 16);
// The buttons' tops and height on the full-height column.
constexpr int kButtonTops[] = {110, 230, 350, 470, 620};
constexpr int kButtonHeight = 100;

// A surface that the window paints: the button column, and the canvas under the
// patient panel and the screen area.
class Canvas : public QWidget
{
public:
    Canvas(std::function<void(QPainter &)> paint) : m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_paint(painter);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

// As much of the canvas as the screen's free area holds under the title bar,
// with room for a scroll bar along a side that scrolls.
QSize fittingWindowSize(const QScreen *screen, int titleBar, int scrollBar)
{
    const QSize canvas(TfrmMain::kClientWidth, TfrmMain::kClientHeight);
    if (!screen)
        return canvas;
    const QSize free = screen->availableGeometry().size() - QSize(0, titleBar);
    QSize fit = canvas.boundedTo(free);
    // A canvas cut in height needs a vertical scroll bar, which takes width. With 1366 x 700 free
    // and a bar of 17, the fit of 1024 x 700 becomes 1041 x 700, so nothing is lost sideways.
    if (fit.height() < canvas.height())
        fit.setWidth(std::min(free.width(), canvas.width() + scrollBar));
    // The same for the other side: with 1000 x 900 free, 1000 x 768 becomes 1000 x 785. If both
    // sides are short, the free area is the limit and both bars appear.
    if (fit.width() < canvas.width())
        fit.setHeight(std::min(free.height(), canvas.height() + scrollBar));
    return fit;
}
} // namespace

TfrmMain::TfrmMain(AppContext &ctx) : m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QApplication::applicationDisplayName());
    // Larger scaling or a small screen: the window keeps to the screen and its
    // canvas scrolls, so that every control stays reachable at the chosen size.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setMaximumSize(kClientWidth + scrollBar, kClientHeight + scrollBar);
    resize(fittingWindowSize(QApplication::primaryScreen(), style()->pixelMetric(QStyle::PM_TitleBarHeight), scrollBar));
    // The button column stays in view whatever scrolls beside it.
    pnl2 = new Canvas([this](QPainter &painter) { paintButtonColumn(painter); });
    pnl2->setObjectName(QStringLiteral("pnl2"));
    pnl2->setParent(this); // the window's first child: its keys lead the key list
    canvas = new Canvas([this](QPainter &painter) { paintCanvas(painter); });
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->setFixedSize(kContentWidth, kClientHeight);
    canvasArea = new QScrollArea(this);
    canvasArea->setObjectName(QStringLiteral("canvasArea"));
    canvasArea->setFrameShape(QFrame::NoFrame);
    canvasArea->setFocusPolicy(Qt::NoFocus);
    canvasArea->setWidget(canvas);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnl2);
    layout->addWidget(canvasArea, 1);
    m_keys = new KeyboardAccess(this);
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, guarded([this] { actShowKeysExecute(); }));
    if (const QScreen *screen = QApplication::primaryScreen();
        screen && screen->geometry().height() < kSmallScreenHeight) {
        // Small screens: a thin border with only a title and a close button.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                       | Qt::WindowCloseButtonHint);
    }

    // The window itself holds the focus at first: on the first button the focus
    // frame would look like a selection before anything is selected. It is no
    // Tab stop: Tab goes from the last control of a screen to the first button.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::OtherFocusReason);

    btnDownload = makeButton(QStringLiteral("BTNDOWNLOAD"));
    btnDataView = makeButton(QStringLiteral("BTNDATAVIEW"));
    btnReport = makeButton(QStringLiteral("BTNREPORT"));
    btnSetting = makeButton(QStringLiteral("BTNSETTING"));
    btnExit = makeButton(QStringLiteral("BTNEXIT"));
    btnExit->setCheckable(false);
    connect(btnDownload, &QToolButton::clicked, this, guarded([this] { actBtnDownloadExecute(); }));
    connect(btnDownload, &QToolButton::toggled, this, guarded([this](bool on) { m_ctx.setDownloadOn(on); }));
    connect(btnDataView, &QToolButton::clicked, this, guarded([this] { actBtnDataViewExecute(); }));
    connect(btnReport, &QToolButton::clicked, this, guarded([this] { actBtnReportExecute(); }));
    connect(btnSetting, &QToolButton::clicked, this, guarded([this] { actBtnSettingExecute(); }));
    connect(btnExit, &QToolButton::clicked, this, guarded([this] { actBtnExitExecute(); }));

    pnlPatientInfo = new QWidget(canvas);
    pnlPatientInfo->setObjectName(QStringLiteral("pnlPatientInfo"));
    pnlPatientInfo->setGeometry(0, 0, kContentWidth, kPatientPanelHeight);
    lPatientID = new QLabel(pnlPatientInfo);
    lPatientID->setObjectName(QStringLiteral("lPatientID"));
    lPatientID->setGeometry(64, 12, 400, 28);
    lPatientName = new QLabel(pnlPatientInfo);
    lPatientName->setObjectName(QStringLiteral("lPatientName"));
    lPatientName->setGeometry(64, 42, 600, 28);
    QFont idFont = lPatientID->font();
    idFont.setPointSize(13);
    idFont.setBold(true);
    lPatientID->setFont(idFont);
    lPatientName->setFont(idFont);
    imgHasID = new QLabel(pnlPatientInfo);
    imgHasID->setObjectName(QStringLiteral("imgHasID"));
    imgHasID->setGeometry(24, 14, 24, 24);
    imgHasID->setPixmap(ctx.pictures().icon(QStringLiteral("HASID")).pixmap(QSize(24, 24), devicePixelRatioF()));
    imgHasID->setToolTip(QStringLiteral("Identified by the meter"));
    imgHasID->hide();
    pnlPatientInfo->hide();

    pnl1 = new QWidget(canvas);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    pnl1->setGeometry(0, kPatientPanelHeight, kContentWidth, kClientHeight - kPatientPanelHeight);
    pnl1->hide();

    layoutButtonColumn();
    setBackground(QStringLiteral("MAIN"));
    connect(&ctx.texts(), &TextTable::changed, this, guarded([this] { TntMemo1Change(); }));
}

QToolButton *TfrmMain::makeButton(const QString &icon)
{
    auto *button = new QToolButton(pnl2);
    button->setObjectName(QStringLiteral("btn") + icon.mid(3, 1) + icon.mid(4).toLower());
    button->setCheckable(true);
    button->setFocusPolicy(Qt::StrongFocus); // a click moves the focus frame along
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIcon(m_ctx.pictures().icon(icon));
    button->setAutoRaise(true);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral(
        "QToolButton { color: #1d3b57; border-radius: 10px; }"
        "QToolButton:hover { background: rgba(255,255,255,150); }"
        "QToolButton:checked { background: rgba(255,255,255,220); border: 2px solid #4a90c8; }"
        "QToolButton:focus { border: 2px dotted #4a90c8; }"));
    return button;
}

void TfrmMain::layoutButtonColumn()
{
    // Large scaling or a small screen: the column narrows to leave the content
    // its whole width, and the buttons close up to stay in view, smaller.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool contentScrolls = height() < kClientHeight;
    // Where even the narrowest column leaves the content too little room, the
    // content scrolls sideways anyway: the column keeps its full width.
    const int room = this->width() - kContentWidth - (contentScrolls ? scrollBar : 0);
    const int width = room < kNarrowColumnWidth ? kButtonColumnWidth : std::min(room, kButtonColumnWidth);
    if (pnl2->width() != width)
        pnl2->setFixedWidth(width);
    const double fraction = std::min(1.0, double(height()) / kClientHeight);
    const int margin = std::max(3, (width - (kButtonColumnWidth - 40)) / 2);
    const int buttonHeight = int(kButtonHeight * fraction);
    const int icon = std::clamp(int(48 * fraction), 24, 48);
    QToolButton *const buttons[] = {btnDownload, btnDataView, btnReport, btnSetting, btnExit};
    for (size_t i = 0; i < std::size(buttons); ++i) {
        buttons[i]->setGeometry(margin, int(kButtonTops[i] * fraction), width - 2 * margin, buttonHeight);
        buttons[i]->setIconSize(QSize(icon, icon));
    }
    captionButtons();
}

void TfrmMain::captionButtons()
{
    const TextTable &t = m_ctx.texts();
    // Some languages need smaller type to fit the column ("AFFICHAGE DES DONNÉES").
    QFont bold = pnl2->font();
    bold.setBold(true);
    setFittingText(btnDownload, bold, t.text(TextLine::Download));
    setFittingText(btnDataView, bold, t.text(TextLine::DataView));
    setFittingText(btnReport, bold, t.text(TextLine::Report));
    setFittingText(btnSetting, bold, t.text(TextLine::Setting));
    setFittingText(btnExit, bold, t.text(TextLine::Exit));
    // The keys go into the tooltips after the captions.
    const std::pair<QToolButton *, QKeySequence> keys[] = {
        {btnDownload, QKeySequence(Qt::Key_F2)}, {btnDataView, QKeySequence(Qt::Key_F3)},
        {btnReport, QKeySequence(Qt::Key_F4)},   {btnSetting, QKeySequence(Qt::Key_F5)},
        {btnExit, QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    for (const auto &[button, key] : keys)
        setButtonKey(button, key);
}

ScreenForm *TfrmMain::shownScreen() const
{
    for (ScreenForm *screen : m_screens)
        if (screen->isVisibleTo(pnl1))
            return screen;
    return nullptr;
}

void TfrmMain::focusShownScreen()
{
    ScreenForm *screen = shownScreen();
    if (!screen)
        return;
    if (QWidget *first = screen->firstControl(); first && first->isVisible() && first->isEnabled()) {
        first->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusFirstControl(screen);
    // A screen without a control of its own (the download) leaves the focus on its button.
    if (!screen->isAncestorOf(QApplication::focusWidget()) && !screen->isAncestorOf(focusWidget())) {
        for (QToolButton *button : {btnDownload, btnDataView, btnReport, btnSetting})
            if (button->isChecked())
                button->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmMain::placeScreens()
{
    pnlPatientInfo->hide();
}

void TfrmMain::placeScreen(ScreenForm *screen)
{
    // The new parent also becomes the owner, so a screen is deleted together with the window.
    screen->setParent(pnl1);
    screen->setGeometry(pnl1->rect());
    // An explicit hide is needed: otherwise Qt would show the screen along with pnl1 when that is
    // shown.
    screen->hide();
    // shownScreen() and actShowWindowExecute() go through this list; a screen missing from it
    // could be neither found nor hidden.
    m_screens << screen;
}

void TfrmMain::setBackground(const QString &pictureName)
{
    img1.set(m_ctx.pictures(), pictureName);
    m_welcome = pictureName == QLatin1String("MAIN");
    canvas->update();
    pnl2->update();
}

void TfrmMain::showPatient(const QString &id, const QString &name)
{
    lPatientID->setText(id);
    lPatientName->setText(name);
}

void TfrmMain::actShowWindowExecute(ScreenForm *sender)
{
    // A screen's showing may build another screen, which joins m_screens
    // (hidden): walk a copy. The others go first, so that only one is ever shown.
    const QList<ScreenForm *> screens = m_screens;
    for (ScreenForm *screen : screens)
        if (screen != sender)
            screen->hide();
    showWorkArea();
    sender->show();
    // The buttons first: closing the port may tell, in a box, of a download cut off.
    actBtnUpdate();
    const TfrmDownload *download = m_ctx.builtScreen<TfrmDownload>();
    if (!download || !download->isVisible())
        m_ctx.mainDM->closeSerialPort();
    // Whichever way the screen came (a button, a key, a row opened), the user
    // goes on from its first control, not from the window.
    focusShownScreen();
}

void TfrmMain::actBtnUpdate()
{
    const std::optional<ScreenId> shown = m_ctx.navigator().shownScreen();
    const auto is = [&shown](std::initializer_list<ScreenId> ids) {
        return shown && std::find(ids.begin(), ids.end(), *shown) != ids.end();
    };
    btnDownload->setChecked(is({ScreenId::Download}));
    btnDataView->setChecked(is({ScreenId::DataView, ScreenId::NewUser, ScreenId::DataList, ScreenId::GraphDev,
                                ScreenId::GraphPie, ScreenId::GraphAvg}));
    btnReport->setChecked(is({ScreenId::Report}));
    btnSetting->setChecked(is({ScreenId::Setup}));
    // The focus frame looks like a selection: it moves to the selected button
    // when a screen is shown by other means (the download ending on the logbook).
    QToolButton *focused = nullptr;
    QToolButton *selected = nullptr;
    for (QToolButton *button : {btnDownload, btnDataView, btnReport, btnSetting}) {
        if (button->hasFocus())
            focused = button;
        if (button->isChecked())
            selected = button;
    }
    if (focused && focused != selected) {
        if (selected)
            selected->setFocus(Qt::OtherFocusReason);
        else
            focused->clearFocus();
    }
}

void TfrmMain::showWorkArea()
{
    pnlPatientInfo->show();
    pnl1->show();
}

void TfrmMain::actBtnDownloadExecute()
{
    TMainDM &dm = *m_ctx.mainDM;
    actShowWindowExecute(m_ctx.screen<TfrmDownload>());
    m_ctx.screen<TfrmDownload>()->actDownloadInit();
    setBackground(QStringLiteral("MAINBACK"));
    showWorkArea();
    dm.download.startSearch();
    dm.session.setIdMark(false);
    m_ctx.setPatient(QString(), QString());
}

void TfrmMain::actBtnDataViewExecute()
{
    setBackground(QStringLiteral("MAINBACK"));
    // The list is filled before the screen appears.
    m_ctx.screen<TfrmDataView>()->listAllPatients();
    actShowWindowExecute(m_ctx.screen<TfrmDataView>());
    showWorkArea();
}

void TfrmMain::actBtnReportExecute()
{
    actShowWindowExecute(m_ctx.screen<TfrmReport>());
    setBackground(QStringLiteral("MAINBACK"));
    showWorkArea();
}

void TfrmMain::actBtnSettingExecute()
{
    // The settings are loaded into the screen before it is shown, so old entries do not flash up.
    m_ctx.screen<TfrmSetup>()->actSystemLoad();
    actShowWindowExecute(m_ctx.screen<TfrmSetup>());
    setBackground(QStringLiteral("MAINBACK"));
    showWorkArea();
}

void TfrmMain::actBtnExitExecute()
{
    close();
    // Closing the last window quits only when nothing holds the loop: a click that
    // activates the window arrives inside the keyring's wait, and the program would
    // stay on, invisible, holding the single-copy lock.
    QCoreApplication::exit(0);
}

void TfrmMain::actShowKeysExecute()
{
    if (findChild<KeyListDialog *>())
        return;
    const bool report = m_ctx.navigator().shownScreen() == ScreenId::Report;
    auto *list = new KeyListDialog(shownKeys(this, m_ctx.texts(), report), m_ctx.texts(), this);
    list->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QWidget> focus = QApplication::focusWidget();
    connect(list, &QDialog::finished, this, [focus] { giveFocusBack(focus); });
    list->open();
}

void TfrmMain::FormActivate()
{
    if (m_activating)
        return; // a message box can activate us again
    m_activating = true;
    const auto done = qScopeGuard([this] { m_activating = false; });
    m_ctx.mainDM->readSettings();
    const int language = m_ctx.mainDM->settings.language;
    try {
        m_ctx.texts().loadLanguage(m_ctx.paths(), language);
        m_failedLanguage = -1;
    } catch (const GlucalogError &e) {
        // Closing the box activates the window again: report a language once.
        if (m_failedLanguage != language) {
            m_failedLanguage = language;
            m_ctx.showMessage(e.message());
        }
    }
    // Told once, and again only when the reason changes.
    const QString settingsWarning = settingsFileWarning(m_ctx.mainDM->settings, m_ctx.texts());
    if (settingsWarning != m_settingsWarning) {
        m_settingsWarning = settingsWarning;
        if (!settingsWarning.isEmpty())
            m_ctx.showMessage(settingsWarning);
    }
}

void TfrmMain::TntMemo1Change()
{
    captionButtons();
    canvas->update(); // subtitle
    pnl2->update();   // tagline
}

void TfrmMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runHandler([this] { FormActivate(); }, showHandlerFailure);
}

void TfrmMain::keepAtTopOnSmallScreens()
{
    const QScreen *s = screen();
    if (!s || s->geometry().height() >= kSmallScreenHeight)
        return;
    const int top = s->availableGeometry().top();
    // move() leads back here through moveEvent(); the comparison ends that round once the frame is
    // at the top. The horizontal position stays the user's.
    if (frameGeometry().top() != top)
        move(x(), top + (y() - frameGeometry().top()));
}

void TfrmMain::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    keepAtTopOnSmallScreens();
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtonColumn();
    keepAtTopOnSmallScreens();
}

void TfrmMain::paintCanvas(QPainter &painter)
{
    // The picture is one 1024 x 768 whole: the canvas shows it right of the column.
    const QImage &picture = img1.image(m_ctx.pictures(), this, devicePixelRatioF());
    painter.fillRect(canvas->rect(), QColor(0xE8, 0xEE, 0xF4));
    if (picture.isNull())
        return;
    painter.drawImage(QRect(-kButtonColumnWidth, 0, kClientWidth, kClientHeight), picture);
    if (m_welcome) {
        const TextTable &t = m_ctx.texts();
        painter.setPen(QColor(0x5f, 0x6f, 0x82));
        QFont font = this->font();
        font.setBold(false);
        font.setPixelSize(24);
        painter.setFont(fittingFont(font, t.text(TextLine::Subtitle), kSubtitleRect.width() - 40));
        painter.drawText(kSubtitleRect, Qt::AlignCenter | Qt::TextSingleLine, t.text(TextLine::Subtitle));
    }
}

void TfrmMain::paintButtonColumn(QPainter &painter)
{
    const QImage &picture = img1.image(m_ctx.pictures(), this, devicePixelRatioF());
    painter.fillRect(pnl2->rect(), QColor(0xE8, 0xEE, 0xF4));
    if (picture.isNull())
        return;
    painter.drawImage(QRect(0, 0, kClientWidth, kClientHeight), picture);
    const TextTable &t = m_ctx.texts();
    painter.setPen(QColor(0x5f, 0x6f, 0x82));
    QFont font = this->font();
    font.setBold(false);
    font.setPixelSize(11);
    const QRect tagline = kTaglineRect.adjusted(0, 0, std::min(0, pnl2->width() - kButtonColumnWidth), 0);
    painter.setFont(fittingFont(font, t.text(TextLine::Tagline), tagline.width()));
    painter.drawText(tagline, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, t.text(TextLine::Tagline));
}

} // namespace glucalog
