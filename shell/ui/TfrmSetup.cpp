/*
 * Builds the settings screen and carries values between its controls and the settings record. The
 * constructor creates four pages, of which one is shown at a time, and registers captions as pairs
 * of a setter and a text line, so that a change of language can rewrite them in place. FormShow
 * rereads the settings into the boxes, and WriteSetting copies the boxes back into the record in
 * memory. Saving first checks the limits, then fills the record, writes it, and reloads the
 * language and the current patient. The file as last loaded is kept in between, so that a save can
 * notice a change made elsewhere.
 */
#include "shell/ui/TfrmSetup.h"

#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "store/GlucoseUnit.h"
#include "store/IdentifyCode.h"
#include "store/SetupRules.h"
#include "ui/ErrorBoundary.h"
#include "ui/IdentifyCodeBoxes.h"
#include "ui/KeyboardAccess.h"
#include "ui/LimitEdit.h"
#include "views/ui/TfrmDataList.h"

#include <QFileDialog>
#include <QKeyEvent>
#include <QPrinterInfo>
#include <QProxyStyle>

namespace glucalog {

namespace {
constexpr int kPageLeft = 27;
constexpr int kPageTop = 153;
constexpr int kPageWidth = 780;
constexpr int kPageHeight = 460;
// The selectors depend on makePage and caption: "#page" matches the object name given there, and
// heading="true" matches the dynamic property. Renaming either one silently drops the style.
const char *const kPageStyle =
    "QWidget#page { background: rgba(255,255,255,215); border: 1px solid #c5d3e0; border-radius: 8px; }"
    "QLabel[heading=\"true\"] { color: #1d3b57; font-weight: bold; }";

// The password box shows "*" for each character.
class StarPasswordStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // The hint is an int holding a character code, so the character itself is the answer.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        // Everything else goes to the base style, so the box looks like the other edits.
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
// The built-in defaults of the transfer texts are hints, not values: the box
// shows them as its placeholder, in the user's language, and an empty box keeps
// the default.
QString shownText(const QString &value, const QString &builtIn)
{
    // The comparison is by text alone: a value typed by the user that equals the built-in one is
    // also shown as an empty box. storedText is the inverse and turns the empty box back into the
    // built-in text, so showing and saving without an edit changes nothing.
    return value == builtIn ? QString() : value;
}

QString storedText(const QString &text, const QString &builtIn)
{
    return text.isEmpty() ? builtIn : text;
}
} // namespace

// Remembers the line number instead of the text, so the widget has no caption until
// InitStrResource runs. The setter holds a plain pointer: the widget has to live as long as this
// screen, which its place in the screen's widget tree provides.
template <typename Widget> void TfrmSetup::captioned(Widget *widget, int line)
{
    m_captions.emplace_back([widget](const QString &text) { widget->setText(text); }, line);
}

// The page starts hidden and stays so until showPage picks it. It is a child of the screen, which
// deletes it.
QWidget *TfrmSetup::makePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("page"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QString::fromLatin1(kPageStyle));
    page->setGeometry(kPageLeft, kPageTop, kPageWidth, kPageHeight);
    page->hide();
    return page;
}

QLabel *TfrmSetup::caption(QWidget *page, int line, int x, int y, int width, bool heading)
{
    auto *label = new QLabel(page);
    label->setGeometry(x, y, width, 24);
    // Set while the label is being built, because a style sheet evaluates a property selector when
    // the widget is polished. Changing the property on a label already styled would not restyle it
    // by itself.
    label->setProperty("heading", heading);
    captioned(label, line);
    return label;
}

// The number is both the button's id in the group and the value kept in the settings, so
// renumbering a button changes the meaning of settings already stored. It must not be negative: Qt
// uses -1 for "none checked". A negative line means that the text does not come from the text
// table and the caller sets it.
QRadioButton *TfrmSetup::radio(QWidget *page, QButtonGroup *group, int number, int line, int x, int y,
                               int width)
{
    auto *button = new QRadioButton(page);
    button->setGeometry(x, y, width, 24);
    group->addButton(button, number);
    if (line >= 0)
        captioned(button, line);
    return button;
}

QCheckBox *TfrmSetup::check(QWidget *page, int line, int x, int y, int width)
{
    auto *box = new QCheckBox(page);
    box->setGeometry(x, y, width, 24);
    captioned(box, line);
    return box;
}

// Returns only the edit; the browse button beside it, 6 pixels to the right (446 - 440), belongs
// to the page and writes its choice into that edit. The path can also be typed.
QLineEdit *TfrmSetup::folderBox(QWidget *page, int x, int y)
{
    auto *edit = new QLineEdit(page);
    edit->setGeometry(x, y, 440, 28);
    auto *browse = new QToolButton(page);
    browse->setText(QStringLiteral("..."));
    m_captions.emplace_back([browse](const QString &text) { captionPictureButton(browse, text); },
                            TextLine::ChooseFolder);
    browse->setGeometry(x + 446, y, 32, 28);
    connect(browse, &QToolButton::clicked, this, guarded([this, edit] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString(), edit->text());
        // Cancelling the dialog gives an empty string, which must not wipe the folder already
        // entered.
        if (!folder.isEmpty())
            edit->setText(folder);
    }));
    return edit;
}

// The order matters: the button groups exist before radio() adds to them, the pages before their
// controls, and the captions and limit boxes before the closing calls that fill them. Controls are
// also made in the order in which Tab is to visit them.
TfrmSetup::TfrmSetup(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("SETUP"))
{
    // The list holds addresses of the members, since the loop assigns the pointers themselves.
    for (QButtonGroup **group : {&m_dateFormat, &m_timeFormat, &m_unit, &m_defGraph, &m_defTime,
                                 &m_defDay, &m_autoPrint, &m_pageLayout, &m_transfer})
        *group = new QButtonGroup(this);

    // Page buttons.
    int x = kPageLeft;
    // Each button is 150 wide and the step is 158, which leaves gaps of 8: the left edges are 27,
    // 185, 343 and 501. The buttons are in no group, so actTabUpdate sets their checked state from
    // the visible page.
    for (auto [button, line] : {std::pair{&btnSystem, TextLine::System},
                                std::pair{&btnDisplay, TextLine::Display},
                                std::pair{&btnPrint, TextLine::Print},
                                std::pair{&btnTransfer, TextLine::Transfer}}) {
        *button = new QToolButton(this);
        (*button)->setCheckable(true);
        (*button)->setGeometry(x, 105, 150, 38);
        QFont font = (*button)->font();
        font.setBold(true);
        (*button)->setFont(font);
        captioned(*button, line);
        x += 158;
    }
    connect(btnSystem, &QToolButton::clicked, this, guarded([this] { actSystemLoad(); }));
    connect(btnDisplay, &QToolButton::clicked, this, guarded([this] { actDisplayLoad(); }));
    connect(btnPrint, &QToolButton::clicked, this, guarded([this] { actPrintLoad(); }));
    connect(btnTransfer, &QToolButton::clicked, this, guarded([this] { actTranferLoad(); }));
    // System page.
    pnlSystem = m_pages[0] = makePage();
    caption(pnlSystem, TextLine::IdentifyCode, 24, 20, 200, true);
    for (int i = 0; i < 3; ++i) {
        QLineEdit *box = eIDCode[i] = new QLineEdit(pnlSystem);
        box->setObjectName(QStringLiteral("eIDCode%1").arg(i + 1));
        box->setGeometry(24 + i * 46, 48, 38, 38);
        box->setText(defaultIdentifyCode().mid(i, 1)); // the design's letter
        box->setAlignment(Qt::AlignCenter);
        QFont font = box->font();
        font.setPointSize(16);
        font.setBold(true);
        box->setFont(font);
        // Sends the box's key presses through eventFilter, where m_codeBoxes handles the three
        // boxes together.
        box->installEventFilter(this);
        // The three boxes share one visible heading, so each is named by that heading and its
        // position, 1 to 3, to tell them apart for a screen reader.
        m_captions.emplace_back([box, i](const QString &text) { box->setAccessibleName(QStringLiteral("%1 %2").arg(text, QString::number(i + 1))); },
                                TextLine::IdentifyCode);
    }
    m_codeBoxes = new IdentifyCodeBoxes(eIDCode, this);
    QLabel *dateHeading = caption(pnlSystem, TextLine::DateFormat, 24, 106, 200, true);
    rbYYYYMMDD = radio(pnlSystem, m_dateFormat, 0, TextLine::DateYearMonthDay, 24, 134);
    rbMMDDYYYY = radio(pnlSystem, m_dateFormat, 1, TextLine::DateMonthDayYear, 24, 160);
    rbYYYYDDMM = radio(pnlSystem, m_dateFormat, 2, TextLine::DateYearDayMonth, 24, 186);
    rbDDMMYYYY = radio(pnlSystem, m_dateFormat, 3, TextLine::DateDayMonthYear, 24, 212);
    QLabel *timeHeading = caption(pnlSystem, TextLine::TimeFormat, 260, 106, 200, true);
    rb12H = radio(pnlSystem, m_timeFormat, 0, TextLine::Clock12Hour, 260, 134);
    rb24H = radio(pnlSystem, m_timeFormat, 1, TextLine::Clock24Hour, 260, 160);
    QLabel *unitHeading = caption(pnlSystem, TextLine::DefaultUnit, 500, 106, 200, true);
    // The unit names are the same in every language, so both buttons pass -1 and take their text
    // from unitText.
    rbMgPerGl = radio(pnlSystem, m_unit, 0, -1, 500, 134);
    rbMgPerGl->setText(unitText(GlucoseUnit::MgPerDl));
    rbMmolPerL = radio(pnlSystem, m_unit, 1, -1, 500, 160);
    rbMmolPerL->setText(unitText(GlucoseUnit::MmolPerL));
    QLabel *languageCaption = caption(pnlSystem, TextLine::Language, 500, 20, 200, true);
    cbLangType = new QComboBox(pnlSystem);
    cbLangType->setObjectName(QStringLiteral("cbLangType"));
    cbLangType->setGeometry(500, 50, 220, 30);
    languageCaption->setBuddy(cbLangType);
    caption(pnlSystem, TextLine::SaveFolder, 24, 270, 200, true);
    QLabel *saveFolderCaption = caption(pnlSystem, TextLine::SaveFolderPath, 24, 296, 200);
    deSaveFolder = folderBox(pnlSystem, 24, 322);
    saveFolderCaption->setBuddy(deSaveFolder);
    deSaveFolder->setObjectName(QStringLiteral("deSaveFolder"));

    // Display page.
    pnlDisplay = m_pages[1] = makePage();
    caption(pnlDisplay, TextLine::Range, 24, 20, 300, true);
    // Takes the addresses of the members because the row creates both widgets. The label and the
    // unit sit 3 pixels lower than the box, which centres their 24 pixels on its 30. The unit
    // label stays empty until actUpdateAllUnit.
    const auto limitRow = [this](int line, int y, LimitEdit **edit, QLabel **unit) {
        QLabel *label = caption(pnlDisplay, line, 24, y + 3, 150);
        *edit = new LimitEdit(pnlDisplay);
        label->setBuddy(*edit);
        (*edit)->setGeometry(180, y, 90, 30);
        *unit = new QLabel(pnlDisplay);
        (*unit)->setGeometry(278, y + 3, 80, 24);
    };
    limitRow(TextLine::Hypo, 50, &eRangeHypo, &lUnit01);
    limitRow(TextLine::TargetUpper, 88, &eRangeTargetUpper, &lUnit02);
    limitRow(TextLine::TargetLower, 126, &eRangeTargetLower, &lUnit03);
    QLabel *graphHeading = caption(pnlDisplay, TextLine::Graph, 420, 20, 300, true);
    cbGraphHypo = check(pnlDisplay, TextLine::Hypo, 420, 50);
    cbGraphMax = check(pnlDisplay, TextLine::Max, 420, 76);
    cbGraphMin = check(pnlDisplay, TextLine::Min, 420, 102);
    cbGraphTarget = check(pnlDisplay, TextLine::Target, 420, 128);
    cbGraphDev = check(pnlDisplay, TextLine::Deviation, 420, 154);
    QLabel *defaultHeading = caption(pnlDisplay, TextLine::DefaultDisplay, 24, 200, 300, true);
    rbDefDevGraph = radio(pnlDisplay, m_defGraph, 0, TextLine::Deviation, 24, 230);
    rbDefPieGraph = radio(pnlDisplay, m_defGraph, 1, TextLine::Pie, 24, 256);
    rbDefDotGraph = radio(pnlDisplay, m_defGraph, 2, TextLine::Dot, 24, 282);
    rbDefDataList = radio(pnlDisplay, m_defGraph, 3, TextLine::Logbook, 24, 308);
    rbDefTime = radio(pnlDisplay, m_defTime, 0, TextLine::Hours24, 260, 230);
    rbDefWeek = radio(pnlDisplay, m_defTime, 1, TextLine::Week, 260, 256);
    rbDefPeriod = radio(pnlDisplay, m_defTime, 2, TextLine::Period, 260, 282);
    rbDefWorking = radio(pnlDisplay, m_defDay, 0, TextLine::WorkingDay, 500, 230);
    rbDefNotWorking = radio(pnlDisplay, m_defDay, 1, TextLine::NonWorkingDay, 500, 256);
    rbDefAllDay = radio(pnlDisplay, m_defDay, 2, TextLine::All, 500, 282);
    cbHighContrast = check(pnlDisplay, TextLine::HighContrast, 24, 360, 400);
    cbHighContrast->setObjectName(QStringLiteral("cbHighContrast"));

    // Print page.
    pnlPrint = m_pages[2] = makePage();
    QLabel *printerCaption = caption(pnlPrint, TextLine::DefaultPrinter, 24, 20, 300, true);
    cbDefaultPrinter = new QComboBox(pnlPrint);
    printerCaption->setBuddy(cbDefaultPrinter);
    cbDefaultPrinter->setObjectName(QStringLiteral("cbDefaultPrinter"));
    cbDefaultPrinter->setGeometry(24, 50, 340, 30);
    // The printer name follows the box at once and does not wait for a save. Only the index is
    // stored, by WriteSetting.
    connect(cbDefaultPrinter, &QComboBox::currentIndexChanged, this, guarded([this] {
        m_ctx.mainDM->currentPrinterName = cbDefaultPrinter->currentText();
    }));
    QLabel *autoPrintHeading = caption(pnlPrint, TextLine::AutoPrinting, 420, 20, 300, true);
    rbAutoPrintOFF = radio(pnlPrint, m_autoPrint, 0, TextLine::Off, 420, 50, 110);
    rbAutoPrintON = radio(pnlPrint, m_autoPrint, 1, TextLine::On, 540, 50, 110);
    QLabel *layoutHeading = caption(pnlPrint, TextLine::PageLayout, 420, 100, 300, true);
    // The caption is one more than the stored number: layout "1" is kept as 0 and layout "2" as 1.
    rbPageLayout1 = radio(pnlPrint, m_pageLayout, 0, -1, 420, 130, 110);
    rbPageLayout1->setText(QStringLiteral("1"));
    rbPageLayout2 = radio(pnlPrint, m_pageLayout, 1, -1, 540, 130, 110);
    rbPageLayout2->setText(QStringLiteral("2"));
    QLabel *devHeading = caption(pnlPrint, TextLine::Deviation, 24, 200, 220, true);
    cbDevDays = check(pnlPrint, TextLine::Hours24, 24, 230);
    cbDevWeeks = check(pnlPrint, TextLine::Week, 24, 256);
    cbDevPeriod = check(pnlPrint, TextLine::Period, 24, 282);
    QLabel *dotHeading = caption(pnlPrint, TextLine::Dot, 260, 200, 220, true);
    cbDotDays = check(pnlPrint, TextLine::Hours24, 260, 230);
    cbDotWeeks = check(pnlPrint, TextLine::Week, 260, 256);
    cbDotPeriod = check(pnlPrint, TextLine::Period, 260, 282);
    QLabel *pieHeading = caption(pnlPrint, TextLine::Pie, 500, 200, 260, true);
    cbPieAllDays = check(pnlPrint, TextLine::All, 500, 230);
    cbPieWorkingDays = check(pnlPrint, TextLine::WorkingDay, 500, 256);
    cbPieNotWorkingDays = check(pnlPrint, TextLine::NonWorkingDay, 500, 282);
    // A choice is named by what it sets: the same captions stand in several
    // groups ("Hypo" a limit and a line), and a caption may be only a value ("1").
    const std::pair<QLabel *, std::vector<QAbstractButton *>> groups[] = {
        {dateHeading, {rbYYYYMMDD, rbMMDDYYYY, rbYYYYDDMM, rbDDMMYYYY}},
        {timeHeading, {rb12H, rb24H}},
        {unitHeading, {rbMgPerGl, rbMmolPerL}},
        {graphHeading, {cbGraphHypo, cbGraphMax, cbGraphMin, cbGraphTarget, cbGraphDev}},
        {defaultHeading, {rbDefDevGraph, rbDefPieGraph, rbDefDotGraph, rbDefDataList, rbDefTime, rbDefWeek,
                          rbDefPeriod, rbDefWorking, rbDefNotWorking, rbDefAllDay}},
        {autoPrintHeading, {rbAutoPrintOFF, rbAutoPrintON}},
        {layoutHeading, {rbPageLayout1, rbPageLayout2}},
        {devHeading, {cbDevDays, cbDevWeeks, cbDevPeriod}},
        {dotHeading, {cbDotDays, cbDotWeeks, cbDotPeriod}},
        {pieHeading, {cbPieAllDays, cbPieWorkingDays, cbPieNotWorkingDays}},
    };
    // Keeps the heading widget and not its text, because the text changes with the language.
    // InitStrResource joins the two whenever the captions are set.
    for (const auto &[heading, buttons] : groups)
        for (QAbstractButton *button : buttons)
            m_grouped.emplace_back(heading, button);

    // Transfer page.
    pnlTransfer = m_pages[3] = makePage();
    tntrb_Mail = radio(pnlTransfer, m_transfer, 0, TextLine::Email, 24, 16);
    tntrb_FTP = radio(pnlTransfer, m_transfer, 1, TextLine::Ftp, 280, 16);
    tntrb_File = radio(pnlTransfer, m_transfer, 2, TextLine::SaveToFolder, 500, 16, 260);
    // These three have no heading label above them, so the page button gives them their group
    // name. That is why a heading in m_grouped may be a button as well as a label.
    for (QRadioButton *kind : {tntrb_Mail, tntrb_FTP, tntrb_File})
        m_grouped.emplace_back(btnTransfer, kind);
    caption(pnlTransfer, TextLine::MailSetting, 24, 56, 240, true);
    // The box is 266 wide (250 - 84 + 100). In the right column it runs from 420 + 84 = 504 to
    // 770, just inside the page width of 780; in the left column it runs from 108 to 374, in line
    // with the message box.
    const auto textRow = [this](int line, int x, int y) {
        QLabel *label = caption(pnlTransfer, line, x, y + 3, 80);
        auto *edit = new QLineEdit(pnlTransfer);
        label->setBuddy(edit);
        edit->setGeometry(x + 84, y, 250 - 84 + 100, 28);
        return edit;
    };
    edFrom = textRow(TextLine::From, 24, 84);
    edTo = textRow(TextLine::To, 24, 118);
    edSubject = textRow(TextLine::Subject, 24, 152);
    QLabel *messageCaption = caption(pnlTransfer, TextLine::Message, 24, 189, 80);
    mmMessage = new QPlainTextEdit(pnlTransfer);
    messageCaption->setBuddy(mmMessage);
    mmMessage->setGeometry(108, 186, 266, 120);
    // Without this, Tab would insert a tab character and the keyboard could not move on to the
    // next field with it.
    mmMessage->setTabChangesFocus(true);
    frameMemo(mmMessage);
    caption(pnlTransfer, TextLine::FtpSetting, 420, 56, 240, true);
    edHostName = textRow(TextLine::Host, 420, 84);
    edID = textRow(TextLine::Id, 420, 118);
    medtPW = textRow(TextLine::Password, 420, 152);
    medtPW->setObjectName(QStringLiteral("medtPW"));
    // textEdited is emitted for the user's typing but not for setText, so filling the box in
    // FormShow does not count as a new password.
    connect(medtPW, &QLineEdit::textEdited, this, guarded([this] { m_passwordTyped = true; }));
    medtPW->setEchoMode(QLineEdit::Password);
    auto *stars = new StarPasswordStyle;
    // QWidget::setStyle does not take ownership of the style; making the box its parent has the
    // style deleted with it.
    stars->setParent(medtPW);
    medtPW->setStyle(stars);
    QLabel *protocolCaption = caption(pnlTransfer, TextLine::TransferProtocol, 420, 189, 80);
    cbProtocol = new QComboBox(pnlTransfer);
    cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
    cbProtocol->setGeometry(504, 186, 266, 28);
    protocolCaption->setBuddy(cbProtocol);
    // The caption passed in is unused; the entry is registered so that the list is rebuilt in the
    // new language. clear() drops the selection, so the index is saved first and set again. On the
    // first run it is -1, which std::max turns into 0. The order of the three lines defines the
    // stored protocol numbers 0 to 2.
    m_captions.emplace_back([this](const QString &) {
        const int chosen = cbProtocol->currentIndex();
        cbProtocol->clear();
        for (int line : {TextLine::ProtocolFtp, TextLine::ProtocolFtps, TextLine::ProtocolSftp})
            cbProtocol->addItem(m_ctx.texts().text(line));
        cbProtocol->setCurrentIndex(std::max(chosen, 0));
    }, TextLine::TransferProtocol);
    edFingerprint = textRow(TextLine::HostFingerprint, 420, 220);
    edFingerprint->setObjectName(QStringLiteral("edFingerprint"));
    // The user can read and copy the fingerprint but not alter it; the button below clears it.
    edFingerprint->setReadOnly(true);
    btnForgetFingerprint = new QPushButton(pnlTransfer);
    btnForgetFingerprint->setObjectName(QStringLiteral("btnForgetFingerprint"));
    btnForgetFingerprint->setGeometry(504, 254, 120, 28);
    captioned(btnForgetFingerprint, TextLine::ForgetFingerprint);
    connect(btnForgetFingerprint, &QPushButton::clicked, this, guarded([this] { btnForgetFingerprintClick(); }));
    edSshKey = textRow(TextLine::SshKey, 420, 288);
    edSshKey->setObjectName(QStringLiteral("edSshKey"));
    // Narrower than the other rows to make room for the browse button: 504 + 232 = 736, then a gap
    // of 4, then the button from 740 to 770, where the other boxes end.
    edSshKey->setFixedWidth(232);
    auto *browseKey = new QToolButton(pnlTransfer);
    browseKey->setText(QStringLiteral("..."));
    browseKey->setGeometry(740, 288, 30, 28);
    m_captions.emplace_back([browseKey](const QString &text) { captionPictureButton(browseKey, text); },
                            TextLine::ChooseSshKey);
    connect(browseKey, &QToolButton::clicked, this, guarded([this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), edSshKey->text());
        // Cancelling leaves the key path as it was.
        if (!file.isEmpty())
            edSshKey->setText(file);
    }));
    // A generic lambda, because QLineEdit and QPlainTextEdit each have their own
    // setPlaceholderText and no common base class that declares it.
    const auto placeholder = [this](auto *edit, int line) {
        m_captions.emplace_back([edit](const QString &text) { edit->setPlaceholderText(text); }, line);
    };
    placeholder(edFrom, TextLine::MailAddressHint);
    placeholder(edTo, TextLine::MailAddressHint);
    placeholder(edSubject, TextLine::SubjectHint);
    placeholder(mmMessage, TextLine::MailMessageHint);
    placeholder(edID, TextLine::UserIdHint);
    placeholder(edFingerprint, TextLine::NoFingerprint);
    placeholder(edSshKey, TextLine::SshKeyHint);
    caption(pnlTransfer, TextLine::SavingFiles, 24, 330, 240, true);
    caption(pnlTransfer, TextLine::FileFolder, 24, 356, 160);
    QLabel *transferFolderCaption = caption(pnlTransfer, TextLine::TransferFolderPath, 24, 382, 160);
    sDirectoryEdit1 = folderBox(pnlTransfer, 190, 380);
    transferFolderCaption->setBuddy(sDirectoryEdit1);

    // The save button comes after the page in the Tab order: made last.
    NxGlyphButton1 = new QPushButton(this);
    NxGlyphButton1->setObjectName(QStringLiteral("NxGlyphButton1"));
    // Right-aligned with the pages and 16 below them: x is 27 + 780 - 140 = 667 and y is 153 + 460
    // + 16 = 629.
    NxGlyphButton1->setGeometry(kPageLeft + kPageWidth - 140, kPageTop + kPageHeight + 16, 140, 38);
    NxGlyphButton1->setDefault(true);
    captioned(NxGlyphButton1, TextLine::Save);
    connect(NxGlyphButton1, &QPushButton::clicked, this, guarded([this] { actSaveSetting(); }));

    for (QButtonGroup *group : {m_dateFormat, m_timeFormat, m_unit, m_defGraph, m_defTime, m_defDay,
                                m_autoPrint, m_pageLayout, m_transfer})
        tabStopOnChecked(group);
    // Comes after the last registration, since it is what first gives the captions, placeholders
    // and accessible names their text. The connection below repeats it whenever the text table
    // changes.
    InitStrResource();
    connect(&ctx.texts(), &TextTable::changed, this, guarded([this] { InitStrResource(); }));
    actUpdateAllUnit();
}

// Works in two passes, and the order is needed: the accessible names are put together from heading
// and button texts that the first pass has just set. The layout button "1", for example, is named
// by its heading, then ": ", then "1".
void TfrmSetup::InitStrResource()
{
    for (const auto &[setText, line] : m_captions)
        setText(m_ctx.texts().text(line));
    for (const auto &[heading, button] : m_grouped) {
        // The cast gives null when the heading is not a label; it is then taken to be a button
        // without a check, so m_grouped may hold only these two kinds of heading.
        const auto *label = qobject_cast<QLabel *>(heading);
        const QString group = label ? label->text() : static_cast<QAbstractButton *>(heading)->text();
        button->setAccessibleName(group + QStringLiteral(": ") + button->text());
    }
}

// The filter is installed before m_codeBoxes is created, and setting up the boxes already sends
// events through here. Testing the event type first keeps the pointer from being used until a key
// is pressed. A key that keyPress does not take goes on to the base class.
bool TfrmSetup::eventFilter(QObject *watched, QEvent *event)
{
    // eIDCode1KeyPress: the code boxes take their keys as one code.
    if (event->type() == QEvent::KeyPress && m_codeBoxes->keyPress(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return ScreenForm::eventFilter(watched, event);
}

void TfrmSetup::showPage(QWidget *page)
{
    if (page->isVisibleTo(this))
        return;
    page->move(kPageLeft, kPageTop);
    for (QWidget *other : m_pages)
        other->setVisible(other == page);
    // Comes after the pages are switched, because the buttons are set from the visibility of the
    // pages.
    actTabUpdate();
}

void TfrmSetup::actSystemLoad()
{
    showPage(pnlSystem);
}

void TfrmSetup::actDisplayLoad()
{
    // Follows the radio button, so a unit chosen but not yet saved counts here: no decimals for
    // mg/dL, one otherwise. Only the number of decimals is passed on; the unit labels change in
    // actUpdateAllUnit.
    const int decimals = rbMgPerGl->isChecked() ? 0 : 1;
    for (LimitEdit *edit : {eRangeHypo, eRangeTargetUpper, eRangeTargetLower})
        edit->setDisplayDecimals(decimals);
    showPage(pnlDisplay);
}

void TfrmSetup::actPrintLoad()
{
    if (pnlPrint->isVisibleTo(this))
        return;
    showPage(pnlPrint);
    actLoadDefaultPrinter();
}

void TfrmSetup::actTranferLoad()
{
    showPage(pnlTransfer);
}

// isVisibleTo asks whether the page would show if this screen did. isVisible would answer false
// for every page while the screen itself is still hidden.
void TfrmSetup::actTabUpdate()
{
    btnSystem->setChecked(pnlSystem->isVisibleTo(this));
    btnDisplay->setChecked(pnlDisplay->isVisibleTo(this));
    btnPrint->setChecked(pnlPrint->isVisibleTo(this));
    btnTransfer->setChecked(pnlTransfer->isVisibleTo(this));
}

void TfrmSetup::actLoadDefaultPrinter()
{
    // clear() and addItems() change the current index, and the connected handler would then
    // overwrite currentPrinterName while the list is being filled.
    const QSignalBlocker block(cbDefaultPrinter);
    cbDefaultPrinter->clear();
    cbDefaultPrinter->addItems(QPrinterInfo::availablePrinterNames());
    const int index = m_ctx.mainDM->settings.printerIndex;
    // The stored index may point past the printers now installed: with index 2 and two printers
    // left, nothing is selected rather than a wrong printer.
    cbDefaultPrinter->setCurrentIndex(index < cbDefaultPrinter->count() ? index : -1);
}

// An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while each
// button is set. Number 5 for the unit, for example, leaves both buttons off; checkedId is then -1
// and WriteSetting stores its fallback, 1.
void TfrmSetup::checkNumber(QButtonGroup *group, int number)
{
    // A number outside the group checks none of its buttons.
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(group->id(button) == number);
    group->setExclusive(true);
}

// The second argument is the answer when no button is checked. Most callers pass the highest
// number of the group; the transfer kind passes the stored value.
int TfrmSetup::checkedNumber(const QButtonGroup *group, int last)
{
    const int id = group->checkedId();
    return id >= 0 ? id : last;
}

// A longer code is cut to its first three characters: "ABCD" fills the boxes with A, B and C.
void TfrmSetup::SetIDCode(const QString &code)
{
    if (code.size() < 3)
        return; // the boxes keep what they hold
    for (int i = 0; i < 3; ++i)
        eIDCode[i]->setText(code.at(i));
}

// A spontaneous event comes from the window system, while showing the screen from within the
// program is not spontaneous. Only the latter reloads the boxes, since FormShow replaces whatever
// they hold.
void TfrmSetup::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    // Restoring the minimised window keeps the edits not yet saved.
    if (!event->spontaneous())
        FormShow();
}

// Discards unsaved edits. Besides the show event, a save uses it when the user decides to keep the
// settings written elsewhere.
void TfrmSetup::FormShow()
{
    TMainDM &dm = *m_ctx.mainDM;
    dm.readSettings();
    // Taken directly after the read, so it is the state the boxes are filled from. actSaveSetting
    // hands it to writeSettings as the state the edits were based on.
    m_shownSettings = m_ctx.settings().loadedFile();
    // Has to run before the password box is filled from the record further down.
    m_ctx.settings().needPassword(); // shown in its box
    const SettingManager &s = dm.settings;
    checkNumber(m_dateFormat, s.dateFormat);
    checkNumber(m_timeFormat, s.timeFormat);
    checkNumber(m_unit, s.displayUnit);
    SetIDCode(s.identifyCode);
    deSaveFolder->setText(s.saveFolder);
    eRangeHypo->setValue(s.hypoLimit);
    eRangeTargetUpper->setValue(s.upperTarget);
    eRangeTargetLower->setValue(s.lowerTarget);
    checkNumber(m_defGraph, s.defaultGraph);
    checkNumber(m_defTime, s.defaultTime);
    checkNumber(m_defDay, s.defaultDay);
    cbGraphHypo->setChecked(s.graphHypo);
    cbGraphMax->setChecked(s.graphMax);
    cbGraphMin->setChecked(s.graphMin);
    cbGraphTarget->setChecked(s.graphTarget);
    cbGraphDev->setChecked(s.graphDeviation);
    cbHighContrast->setChecked(s.highContrast);
    cbDevDays->setChecked(s.trendPrintDay);
    cbDevWeeks->setChecked(s.trendPrintWeek);
    cbDevPeriod->setChecked(s.trendPrintPeriod);
    cbDotDays->setChecked(s.dotPrintDay);
    cbDotWeeks->setChecked(s.dotPrintWeek);
    cbDotPeriod->setChecked(s.dotPrintPeriod);
    cbPieAllDays->setChecked(s.piePrintAll);
    cbPieWorkingDays->setChecked(s.piePrintWorking);
    cbPieNotWorkingDays->setChecked(s.piePrintNonWorking);
    checkNumber(m_pageLayout, s.pageLayout);
    // A stored kind outside 0 to 2 leaves the buttons as they are. If none is checked,
    // WriteSetting keeps the stored number.
    if (s.transferKind >= 0 && s.transferKind <= 2)
        checkNumber(m_transfer, s.transferKind);
    // Both buttons are set because an exclusive group ignores unchecking its checked button. With
    // printing going from on to off, the first line has no effect and the second moves the mark.
    rbAutoPrintON->setChecked(s.autoPrint);
    rbAutoPrintOFF->setChecked(!s.autoPrint);
    // A default-constructed record supplies the built-in texts to compare with.
    const SettingManager builtIn;
    edFrom->setText(shownText(s.mailFrom, builtIn.mailFrom));
    edTo->setText(shownText(s.mailTo, builtIn.mailTo));
    edSubject->setText(shownText(s.mailSubject, builtIn.mailSubject));
    mmMessage->setPlainText(shownText(s.mailMessage, builtIn.mailMessage));
    edHostName->setText(s.ftpHost);
    edID->setText(shownText(s.ftpUser, builtIn.ftpUser));
    medtPW->setText(s.ftpPassword);
    // Clears a mark left by typing before this reload; the box again holds the loaded password.
    m_passwordTyped = false;
    cbProtocol->setCurrentIndex(s.transferProtocol >= 0 && s.transferProtocol <= 2 ? s.transferProtocol : 0);
    edFingerprint->setText(s.hostFingerprint);
    edFingerprint->setToolTip(s.hostFingerprint); // longer than its box
    edFingerprint->setCursorPosition(0);
    edSshKey->setText(s.sshKey);
    sDirectoryEdit1->setText(s.transferFolder);
    actUpdateAllUnit();

    // On the first showing no page is visible, so opening the print page fills the printer list.
    // WriteSetting reads that box even if the user never visits the page. The system page is
    // opened last and is the one left showing.
    actPrintLoad();
    actSystemLoad();
    m_ctx.texts().loadLanguage(m_ctx.paths(), s.language);
    refillLanguages(kLanguageLinesOnShow, s.language);
}

// The position in the list is the language number that gets stored, so the order of the lines
// matters. With eleven entries 0 to 10 can be selected; any other number leaves the box without a
// selection. The names are read from the text table, so the language is loaded before this is
// called.
void TfrmSetup::refillLanguages(const std::array<int, 11> &lines, int select)
{
    cbLangType->clear();
    for (int line : lines)
        cbLangType->addItem(m_ctx.texts().text(line));
    cbLangType->setCurrentIndex(select >= 0 && select < cbLangType->count() ? select : -1);
}

// Changes only the record in memory; actSaveSetting then has it written. Call it after the limits
// have been checked, because it overwrites the old values. Settings without a box here, such as
// hyperLimit and hostFingerprint, are not touched.
void TfrmSetup::WriteSetting()
{
    SettingManager &s = m_ctx.mainDM->settings;
    s.dateFormat = checkedNumber(m_dateFormat, 3);
    s.timeFormat = checkedNumber(m_timeFormat, 1);
    s.language = cbLangType->currentIndex();
    s.displayUnit = checkedNumber(m_unit, 1);
    // No control stands for this one: each save from this screen turns it on.
    s.autoSave = true;
    s.identifyCode = m_codeBoxes->code();
    s.saveFolder = deSaveFolder->text();
    // The same narrowing to float as in the check in actSaveSetting, so the numbers stored are the
    // ones that were checked.
    s.hypoLimit = static_cast<float>(eRangeHypo->value());
    s.upperTarget = static_cast<float>(eRangeTargetUpper->value());
    s.lowerTarget = static_cast<float>(eRangeTargetLower->value());
    s.defaultGraph = checkedNumber(m_defGraph, 3);
    s.defaultTime = checkedNumber(m_defTime, 2);
    s.defaultDay = checkedNumber(m_defDay, 2);
    s.graphHypo = cbGraphHypo->isChecked();
    s.graphMax = cbGraphMax->isChecked();
    s.graphMin = cbGraphMin->isChecked();
    s.graphTarget = cbGraphTarget->isChecked();
    s.graphDeviation = cbGraphDev->isChecked();
    s.highContrast = cbHighContrast->isChecked();
    s.trendPrintDay = cbDevDays->isChecked();
    s.trendPrintWeek = cbDevWeeks->isChecked();
    s.trendPrintPeriod = cbDevPeriod->isChecked();
    s.dotPrintDay = cbDotDays->isChecked();
    s.dotPrintWeek = cbDotWeeks->isChecked();
    s.dotPrintPeriod = cbDotPeriod->isChecked();
    s.piePrintAll = cbPieAllDays->isChecked();
    s.piePrintWorking = cbPieWorkingDays->isChecked();
    s.piePrintNonWorking = cbPieNotWorkingDays->isChecked();
    s.pageLayout = checkedNumber(m_pageLayout, 1);
    s.printerIndex = cbDefaultPrinter->currentIndex();
    s.autoPrint = rbAutoPrintON->isChecked();
    const SettingManager builtIn;
    s.mailFrom = storedText(edFrom->text(), builtIn.mailFrom);
    s.mailTo = storedText(edTo->text(), builtIn.mailTo);
    s.mailSubject = storedText(edSubject->text(), builtIn.mailSubject);
    s.mailMessage = storedText(mmMessage->toPlainText(), builtIn.mailMessage);
    s.ftpHost = edHostName->text();
    s.ftpUser = storedText(edID->text(), builtIn.ftpUser);
    s.ftpPassword = medtPW->text();
    // Tells a password typed by the user from one that FormShow merely put into the box.
    s.ftpPasswordChanged = m_passwordTyped;
    s.transferProtocol = cbProtocol->currentIndex();
    s.sshKey = edSshKey->text();
    s.transferFolder = sDirectoryEdit1->text();
    // With no button checked, the stored kind stays instead of falling back to a fixed number.
    s.transferKind = checkedNumber(m_transfer, s.transferKind);
}

// Takes effect at once, without the save button.
void TfrmSetup::btnForgetFingerprintClick()
{
    // Read again with the file: the edits on the screen stay, and a save after
    // this is no change by another computer.
    m_ctx.settings().storeHostFingerprint(QString());
    m_shownSettings = m_ctx.settings().loadedFile();
    edFingerprint->clear();
    edFingerprint->setToolTip(QString());
}

// Both checks come before WriteSetting, so a refused save leaves the record as it was and the
// edits in their boxes. The display page is opened on refusal, because the save button is
// reachable from every page and the faulty limit may be out of sight.
void TfrmSetup::actSaveSetting()
{
    // An emptied box shows nothing but still holds its last number: refuse rather
    // than save a value the user no longer sees.
    for (LimitEdit *edit : {eRangeHypo, eRangeTargetUpper, eRangeTargetLower}) {
        if (!edit->hasNumber()) {
            showPage(pnlDisplay);
            edit->setFocus();
            m_ctx.showMessage(m_ctx.texts().text(TextLine::LimitNotNumber));
            return;
        }
    }
    TMainDM &dm = *m_ctx.mainDM;
    try {
        // The upper bound hyperLimit has no box on this screen, so it comes from the record.
        checkLimitsToStore(float(eRangeHypo->value()), float(eRangeTargetLower->value()),
                           float(eRangeTargetUpper->value()), dm.settings.hyperLimit, dm.settings.loadedUnit != 0);
    } catch (const GlucalogError &e) {
        showPage(pnlDisplay);
        m_ctx.showMessage(e.message());
        return;
    }
    WriteSetting();
    QString keyringWarning;
    try {
        // Passing the state last loaded lets a change made elsewhere surface as
        // FileChangedElsewhere. Other exceptions are not caught here and leave the method before
        // the closing message.
        keyringWarning = dm.writeSettings(m_shownSettings);
    } catch (const FileChangedElsewhere &changed) {
        if (!m_ctx.askOverwriteTheirs(changed.message())) {
            FormShow(); // theirs, in every box
            return;
        }
        // The user agreed to overwrite, so this call passes no earlier state.
        keyringWarning = dm.writeSettings();
    }
    // Moves the reference on to the file just written; otherwise the next save from the open
    // screen would compare with the older state and take this save for someone else's change.
    m_shownSettings = m_ctx.settings().loadedFile();
    m_passwordTyped = false; // written: the box holds the stored password now
    if (!keyringWarning.isEmpty())
        m_ctx.showMessage(keyringWarning);
    // The editor's unit and the logbook followed the save by themselves.
    actUpdateAllUnit();
    actUpdateDateTimeFormat();
    // Read before refillLanguages, which clears the box and the selection with it.
    const int language = cbLangType->currentIndex();
    m_ctx.texts().loadLanguage(m_ctx.paths(), language);
    refillLanguages(kLanguageLinesAfterSave, language);
    // The current patient's limits follow the unit. The settings are saved
    // already, so a save folder the editor cannot use is reported, not fatal.
    try {
        m_ctx.mainDM->session.reloadPatient();
    } catch (const GlucalogError &e) {
        m_ctx.showMessage(e.message());
    }
    // Also reached when reloading the patient failed, since the settings themselves have been
    // written by then.
    m_ctx.showMessage(m_ctx.texts().text(TextLine::Saved) + QLatin1Char('.'));
}

// Labels and numbers both come from the record, so they belong together even if another unit is
// selected but not saved. It replaces what the limit boxes hold and therefore runs only at
// construction, after a load and after a save; elsewhere it would discard edits.
void TfrmSetup::actUpdateAllUnit()
{
    const SettingManager &s = m_ctx.settings().record();
    const QString unit = unitText(glucoseUnit(s.displayUnit));
    for (QLabel *label : {lUnit01, lUnit02, lUnit03})
        label->setText(unit);
    eRangeHypo->setValue(s.hypoLimit);
    eRangeTargetUpper->setValue(s.upperTarget);
    eRangeTargetLower->setValue(s.lowerTarget);
}

void TfrmSetup::actUpdateDateTimeFormat()
{
    m_ctx.mainDM->updateDisplayFormats();
}

} // namespace glucalog
