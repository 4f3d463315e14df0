/*
 * Builds the patient editor screen and moves a patient between its controls and the session's
 * UserRecord. The session reports a changed record and fillControls() copies it into the controls;
 * saving runs the other way, from the four identifier boxes into the hidden eUserID, then through
 * ReadUserInfo() into the record, then to session().save(). btnPatientSaveClick() wraps that path
 * with the identifier check and the conflicts with files changed elsewhere, and leaves its verdict
 * in refusedFlag. armMeterCommand() reads that flag: a command for the meter is prepared and the
 * search for the meter started only after the patient was saved.
 */
#include "views/ui/TfrmNewUser.h"

#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "store/GlucoseUnit.h"
#include "ui/ErrorBoundary.h"
#include "ui/FitText.h"
#include "ui/KeyboardAccess.h"
#include "ui/LimitEdit.h"
#include "ui/PictureLibrary.h"

#include <QButtonGroup>
#include <QFontMetrics>

#include <algorithm>

namespace glucalog {

namespace {

const char *const kHeadingStyle = "color: #1d3b57; font-weight: bold;";

// Left column (patient) and right column (limits, meter commands), and the
// two meal-time blocks under them.
constexpr int kLeft = 24;
// Positions are fixed pixels. The right edge of the content is 810, written out as a number
// further down: kMeterX + 140 = 810, and the fields of the left column end at kFieldX + 228 = 378.
constexpr int kFieldX = 150;
constexpr int kRight = 430;
constexpr int kMeterX = 670;
// The seven rows of meal times start at 352 + 30 = 382 and end at 592, the weekday boxes take 600
// to 624 and the bottom buttons start at 638. A taller kRowHeight soon pushes the boxes into the
// buttons.
constexpr int kTimesTop = 352;
constexpr int kRowHeight = 30;

} // namespace

// The label is a child of the form, which deletes it. The height is fixed at 24, so a caller that
// needs another one resizes the label afterwards.
QLabel *TfrmNewUser::makeLabel(int x, int y, int width, bool heading)
{
    auto *label = new QLabel(this);
    label->setGeometry(x, y, width, 24);
    if (heading)
        label->setStyleSheet(QString::fromLatin1(kHeadingStyle));
    return label;
}

// Makes a masked time field whose corrections run through tpBeforeBreakfastWChange(), whichever
// field it is.
QLineEdit *TfrmNewUser::makeTimePicker(QWidget *parent, const QString &name, int x, int y)
{
    auto *picker = new QLineEdit(parent);
    picker->setObjectName(name);
    // A position not yet typed holds an underscore. displayText() returns these underscores while
    // text() drops them, so "07:3_:00" on the screen is "07:3:00" from text().
    picker->setInputMask(QStringLiteral("99:99:99;_"));
    picker->setAlignment(Qt::AlignCenter);
    picker->setGeometry(x, y, 84, 26);
    // textChanged also fires for setText(), so times filled in by code are corrected in the same
    // way as typed ones.
    connect(picker, &QLineEdit::textChanged, this, guarded([this, picker] { tpBeforeBreakfastWChange(picker); }));
    return picker;
}

// Makes the controls first, then their texts, and only then listens to the session, because the
// handlers reach for controls made earlier. The context's mainDM must already be set: session()
// goes through it.
TfrmNewUser::TfrmNewUser(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("NEWUSER"))
{
    tntlTitle = tntl_UserInformation = createTitle();
    tntlTitle->setGeometry(kLeft, 50, 380, 30);

    // Patient: identifier, name and birthday, gender, meter, comment.
    tntl_ID = makeLabel(kLeft, 96, 120);
    // Boxes stand 60 apart and are 48 wide, which leaves 12 for the dash: the first box covers 150
    // to 198, its dash 198 to 210, and the second box starts at 210.
    for (int i = 0; i < 4; ++i) {
        QLineEdit *box = seID[i] = new QLineEdit(this);
        box->setObjectName(QStringLiteral("seID%1").arg(i + 1));
        box->setMaxLength(4);
        box->setText(QStringLiteral("0000"));
        box->setAlignment(Qt::AlignCenter);
        box->setGeometry(kFieldX + i * 60, 94, 48, 28);
        if (i < 3) {
            auto *dash = new QLabel(QStringLiteral("-"), this);
            dash->setAlignment(Qt::AlignCenter);
            dash->setGeometry(kFieldX + i * 60 + 48, 96, 12, 24);
        }
    }
    // Second names for the same four boxes, not copies; the loops use the array and the joining of
    // the identifier uses these.
    seID1 = seID[0];
    seID2 = seID[1];
    seID3 = seID[2];
    seID4 = seID[3];
    // Holds the whole identifier behind the four boxes. A change here is split into the boxes by
    // eUserIDChange(), but typing in a box does not come back by itself: the save path joins the
    // boxes into this field first.
    eUserID = new QLineEdit(this);
    eUserID->setObjectName(QStringLiteral("eUserID"));
    eUserID->hide();
    connect(eUserID, &QLineEdit::textChanged, this, guarded([this] { eUserIDChange(); }));

    imgHasID = new QLabel(this);
    imgHasID->setObjectName(QStringLiteral("imgHasID"));
    imgHasID->setPixmap(ctx.pictures().icon(QStringLiteral("HASID")).pixmap(QSize(24, 24), devicePixelRatioF()));
    imgHasID->setGeometry(kFieldX + 4 * 60 - 6, 96, 24, 24);
    imgHasID->setToolTip(QStringLiteral("Identified by the meter"));
    imgHasID->hide();

    tntl_NameBirth = makeLabel(kLeft, 132, 120);
    eName = new QLineEdit(this);
    eName->setObjectName(QStringLiteral("eName"));
    eName->setGeometry(kFieldX, 130, 228, 28);
    eBirthYear = new QLineEdit(QStringLiteral("Year"), this);
    eBirthYear->setObjectName(QStringLiteral("eBirthYear"));
    eBirthYear->setGeometry(kFieldX, 164, 76, 28);
    cbBirthMonth = new QComboBox(this);
    cbBirthMonth->setObjectName(QStringLiteral("cbBirthMonth"));
    cbBirthMonth->setGeometry(kFieldX + 82, 164, 70, 28);
    // An item's index is the month less one, which fillControls() counts on: month 3 is index 2.
    // The days below follow the same rule.
    for (int m = 1; m <= 12; ++m)
        cbBirthMonth->addItem(QString::number(m));
    cbBirthDay = new QComboBox(this);
    cbBirthDay->setObjectName(QStringLiteral("cbBirthDay"));
    cbBirthDay->setGeometry(kFieldX + 158, 164, 70, 28);
    for (int d = 1; d <= 31; ++d)
        cbBirthDay->addItem(QString::number(d));

    tntl_Sex = makeLabel(kLeft, 200, 124);
    auto *gender = new QButtonGroup(this);
    rbMale = new QRadioButton(this);
    rbMale->setGeometry(kFieldX, 200, 110, 24);
    rbFemale = new QRadioButton(this);
    rbFemale->setGeometry(kFieldX + 112, 200, 116, 24);
    gender->addButton(rbMale);
    gender->addButton(rbFemale);
    rbMale->setChecked(true);
    tabStopOnChecked(gender);

    tntl_Meter = makeLabel(kLeft, 234, 124);
    eMeterModel = new QLineEdit(this);
    eMeterModel->setObjectName(QStringLiteral("eMeterModel"));
    eMeterModel->setGeometry(kFieldX, 232, 228, 28);
    tntl_Comment = makeLabel(kLeft, 268, 124);
    mmComments = new QPlainTextEdit(this);
    mmComments->setObjectName(QStringLiteral("mmComments"));
    mmComments->setGeometry(kFieldX, 266, 228, 70);
    // Without this, Tab would type a tab character into the comment and the keyboard could not
    // move on to the next field.
    mmComments->setTabChangesFocus(true);
    frameMemo(mmComments);

    // Limits, held in the display unit.
    tntl_TargetRange = makeLabel(kRight, 96, 220, true);
    // Makes one row and stores its three widgets through the pointers, since the fields have no
    // value yet. Across, a row takes 430 to 520 for the caption, 524 to 594 for the value and 600
    // to 662 for the unit, just short of kMeterX at 670.
    const auto limitRow = [this](int y, QLabel **caption, LimitEdit **edit, QLabel **unit) {
        *caption = makeLabel(kRight, y + 2, 90);
        *edit = new LimitEdit(this);
        (*edit)->setGeometry(kRight + 94, y, 70, 28);
        *unit = makeLabel(kRight + 170, y + 2, 62);
    };
    limitRow(124, &tntl_Upper, &eTargetUpper, &lUnit02);
    limitRow(158, &tntl_Lower, &eTargetLower, &lUnit03);
    tntl_WarningLimits = makeLabel(kRight, 200, 220, true);
    limitRow(228, &tntl_Hypo, &eLimitsHypo, &lUnit01);
    eTargetUpper->setObjectName(QStringLiteral("eTargetUpper"));
    eTargetLower->setObjectName(QStringLiteral("eTargetLower"));
    eLimitsHypo->setObjectName(QStringLiteral("eLimitsHypo"));
    // Starting values, which stand until fillControls() puts the limits of a patient's record in
    // their place.
    eTargetUpper->setValue(400);
    eTargetLower->setValue(100);
    eLimitsHypo->setValue(60);

    // Writing the identifier or the clock into the meter.
    tntl_Identify = makeLabel(kMeterX, 96, 140, true);
    lHCode = makeLabel(kMeterX, 124, 64);
    lHCode->setObjectName(QStringLiteral("lHCode"));
    // A field, so that an installation without a code shows an empty one, not a gap.
    lHCode->resize(64, 28);
    lHCode->setAlignment(Qt::AlignCenter);
    lHCode->setStyleSheet(QStringLiteral("QLabel { background: white; border: 1px solid #b8c4d0; border-radius: 3px; }"));
    QFont codeFont = lHCode->font();
    codeFont.setPointSize(13);
    codeFont.setBold(true);
    lHCode->setFont(codeFont);
    btnIdentifySend = new QPushButton(this);
    btnIdentifySend->setObjectName(QStringLiteral("btnIdentifySend"));
    btnIdentifySend->setGeometry(kMeterX + 70, 124, 70, 28);
    tntl_CurrentTime = makeLabel(kMeterX, 164, 140, true);
    tntl_CurrentTime->setText(QStringLiteral("Current Time"));
    cbDatePicker = new QDateEdit(QDate::currentDate(), this);
    cbDatePicker->setObjectName(QStringLiteral("cbDatePicker"));
    cbDatePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cbDatePicker->setCalendarPopup(true);
    cbDatePicker->setGeometry(kMeterX, 192, 140, 28);
    tpCurTimePicker = makeTimePicker(this, QStringLiteral("tpCurTimePicker"), kMeterX, 228);
    // Narrower than the meal-time fields, to leave room for the button: the field ends at 742, the
    // button starts at 746 and ends at 810.
    tpCurTimePicker->resize(72, 28);
    NxGlyphButton1 = new QPushButton(this);
    NxGlyphButton1->setObjectName(QStringLiteral("NxGlyphButton1"));
    NxGlyphButton1->setGeometry(kMeterX + 76, 228, 64, 28);
    // The request to switch the meter off and on. armMeterCommand() shows it when the search
    // starts, and FormShow() hides it once nothing is waiting for the meter any more.
    pnlTurnOn = new QLabel(this);
    pnlTurnOn->setObjectName(QStringLiteral("pnlTurnOn"));
    pnlTurnOn->setGeometry(kRight, 270, 810 - kRight, 56);
    pnlTurnOn->setAlignment(Qt::AlignCenter);
    pnlTurnOn->setWordWrap(true);
    pnlTurnOn->setStyleSheet(QStringLiteral(
        "background: #fff4d6; border: 1px solid #e0b64a; border-radius: 6px; color: #5a4300; font-weight: bold;"));
    pnlTurnOn->hide();

    // Meal times and weekdays, working days on the left, non-working days on the right.
    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setStyleSheet(QStringLiteral("color: #c5d3e0;"));
    separator->setGeometry(kLeft, kTimesTop - 10, 810 - kLeft, 2);
    tntl_WorkingDay = makeLabel(kLeft, kTimesTop, 380, true);
    tntl_nonWorkingDay = makeLabel(kRight, kTimesTop, 380, true);
    // The order is that of the slots in TimeRecord, of TextLine::MealTimes and of the named fields
    // assigned below. All of them are matched by index, so a slot moved in one place must move in
    // the others.
    static const char *const kPickerNames[TimeRecord::SlotCount] = {
        "tpBeforeBreakfast", "tpAfterBreakfast", "tpBeforeLunch", "tpAfterLunch",
        "tpBeforeDinner",    "tpAfterDinner",    "tpNight"};
    std::array<QLabel *, TimeRecord::SlotCount> workingLabels{};
    std::array<QLabel *, TimeRecord::SlotCount> notWorkingLabels{};
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot) {
        const int y = kTimesTop + 30 + slot * kRowHeight;
        workingLabels[slot] = makeLabel(kLeft, y + 1, 190);
        workingTimePickers[slot] =
            makeTimePicker(this, QLatin1String(kPickerNames[slot]) + QLatin1String("W"), kLeft + 196, y);
        notWorkingLabels[slot] = makeLabel(kRight, y + 1, 190);
        notWorkingTimePickers[slot] =
            makeTimePicker(this, QLatin1String(kPickerNames[slot]) + QLatin1String("NW"), kRight + 196, y);
        // The times of a default TimeRecord, put into the form the input mask expects.
        const QString initial = pickerTimeText(TimeRecord().text(slot));
        workingTimePickers[slot]->setText(initial);
        notWorkingTimePickers[slot]->setText(initial);
    }
    // The named fields point to the labels and pickers made in the loop, in slot order.
    // InitTexts() lists the labels in this order again.
    tntl_BFBF = workingLabels[0];
    tntl_AFBF = workingLabels[1];
    tntl_BFLN = workingLabels[2];
    tntl_AFLN = workingLabels[3];
    tntl_BFDI = workingLabels[4];
    tntl_AFDI = workingLabels[5];
    tntl_NI = workingLabels[6];
    tntl_BFBF1 = notWorkingLabels[0];
    tntl_AFBF1 = notWorkingLabels[1];
    tntl_BFLN1 = notWorkingLabels[2];
    tntl_AFLN1 = notWorkingLabels[3];
    tntl_BFDI1 = notWorkingLabels[4];
    tntl_AFDI1 = notWorkingLabels[5];
    tntl_NI1 = notWorkingLabels[6];
    tpBeforeBreakfastW = workingTimePickers[0];
    tpAfterBreakfastW = workingTimePickers[1];
    tpBeforeLunchW = workingTimePickers[2];
    tpAfterLunchW = workingTimePickers[3];
    tpBeforeDinnerW = workingTimePickers[4];
    tpAfterDinnerW = workingTimePickers[5];
    tpNightW = workingTimePickers[6];
    tpBeforeBreakfastNW = notWorkingTimePickers[0];
    tpAfterBreakfastNW = notWorkingTimePickers[1];
    tpBeforeLunchNW = notWorkingTimePickers[2];
    tpAfterLunchNW = notWorkingTimePickers[3];
    tpBeforeDinnerNW = notWorkingTimePickers[4];
    tpAfterDinnerNW = notWorkingTimePickers[5];
    tpNightNW = notWorkingTimePickers[6];

    // Day 0 is Sunday, as in the record's workingDays, which is read and written with the same
    // index.
    static const char *const kDayNames[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    const int daysTop = kTimesTop + 30 + TimeRecord::SlotCount * kRowHeight + 8;
    // Boxes 0 to 6 are the working days and 7 to 13 the non-working ones, so box 8 is the
    // non-working Monday. The test below ticks one box of each pair: for Sunday, box 0 gives true
    // == false and stays empty, while box 7 gives false == false and is ticked.
    for (int box = 0; box < 14; ++box) {
        const bool working = box < 7;
        const int day = box % 7;
        auto *check = weekdayBoxes[box] = new QCheckBox(this);
        check->setObjectName((working ? QStringLiteral("cbWork_") : QStringLiteral("cbNWork_"))
                             + QLatin1String(kDayNames[day]));
        check->setGeometry((working ? kLeft : kRight) + day * 54, daysTop, 54, 24);
        // Monday to Friday are working days until a patient says otherwise.
        check->setChecked(working == (day >= 1 && day <= 5));
    }
    // Connected only when all fourteen boxes exist and have their first state. cbisWorkClick()
    // sets the partner of the box that changed, and during the loop above that partner may not
    // have been made yet.
    for (QCheckBox *check : weekdayBoxes)
        connect(check, &QCheckBox::toggled, this, guarded([this, check] { cbisWorkClick(check); }));
    cbWork_SUN = weekdayBoxes[0];
    cbWork_MON = weekdayBoxes[1];
    cbWork_TUE = weekdayBoxes[2];
    cbWork_WED = weekdayBoxes[3];
    cbWork_THU = weekdayBoxes[4];
    cbWork_FRI = weekdayBoxes[5];
    cbWork_SAT = weekdayBoxes[6];
    cbNWork_SUN = weekdayBoxes[7];
    cbNWork_MON = weekdayBoxes[8];
    cbNWork_TUE = weekdayBoxes[9];
    cbNWork_WED = weekdayBoxes[10];
    cbNWork_THU = weekdayBoxes[11];
    cbNWork_FRI = weekdayBoxes[12];
    cbNWork_SAT = weekdayBoxes[13];

    btnDataViewShow = new QPushButton(this);
    btnDataViewShow->setObjectName(QStringLiteral("btnDataViewShow"));
    btnDataViewShow->setGeometry(kLeft, 638, 130, 32);
    connect(btnDataViewShow, &QPushButton::clicked, this, guarded([this] { m_ctx.mainDM->actDataViewShow(); }));
    btnPatientSave = new QPushButton(this);
    btnPatientSave->setObjectName(QStringLiteral("btnPatientSave"));
    btnPatientSave->setGeometry(810 - 130, 638, 130, 32);
    btnPatientSave->setDefault(true);
    connect(btnPatientSave, &QPushButton::clicked, this, guarded([this] { btnPatientSaveClick(); }));
    connect(btnIdentifySend, &QPushButton::clicked, this, guarded([this] { actSendIDExecute(); }));
    connect(NxGlyphButton1, &QPushButton::clicked, this, guarded([this] { actSendDateExecute(); }));
    for (QPushButton *button : {btnPatientSave, btnDataViewShow, btnIdentifySend, NxGlyphButton1}) {
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
    }

    // Each column of meal times and days is walked whole before the next.
    QList<QWidget *> tabOrder;
    // The pickers were made in left and right pairs, and focus follows the order of creation
    // unless told otherwise: Tab would jump between the columns at every row.
    for (int column = 0; column < 2; ++column) {
        for (QLineEdit *picker : column == 0 ? workingTimePickers : notWorkingTimePickers)
            tabOrder << picker;
        for (int day = 0; day < 7; ++day)
            tabOrder << weekdayBoxes[size_t(column * 7 + day)];
    }
    tabOrder << btnDataViewShow << btnPatientSave;
    // Called from first to last, as each call places the second widget directly after the first
    // and so builds on the call before it.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // Names for a screen reader where the caption beside a control is not its name alone.
    tntl_Meter->setBuddy(eMeterModel);
    tntl_Comment->setBuddy(mmComments);
    tntl_Upper->setBuddy(eTargetUpper);
    tntl_Lower->setBuddy(eTargetLower);
    tntl_Hypo->setBuddy(eLimitsHypo);

        // Captions of the patient fields take a second line where a language needs it.
    for (QLabel *caption : {tntl_ID, tntl_NameBirth, tntl_Sex, tntl_Meter, tntl_Comment}) {
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        caption->setContentsMargins(0, 5, 0, 0);
        // The position is taken from the one makeLabel() gave, so this may run just once for a
        // caption. The identifier's caption moves from 96 to 94, level with its boxes, and is 150
        // - 24 - 4 = 122 wide.
        caption->setGeometry(kLeft, caption->y() - 2, kFieldX - kLeft - 4, 36);
    }
    lUnit01->setObjectName(QStringLiteral("lUnit01"));
    lUnit02->setObjectName(QStringLiteral("lUnit02"));
    lUnit03->setObjectName(QStringLiteral("lUnit03"));
    // Needs the controls above to exist, since it sets a text or an accessible name on nearly all
    // of them.
    InitTexts();
    connect(&ctx.texts(), &TextTable::changed, this, guarded([this] { InitTexts(); }));
    showUnit();
    connect(&ctx.settings(), &SettingsService::settingsChanged, this, guarded([this] { showUnit(); }));
    // The two kinds of change are handled apart: a change of marks alone updates the badge and
    // leaves whatever is being typed in the fields untouched.
    connect(&session(), &PatientSession::patientChanged, this,
            guarded([this](PatientSession::Changes changes) {
                if (changes & PatientSession::Record)
                    fillControls();
                if (changes & PatientSession::Marks)
                    imgHasID->setVisible(session().editorIdMark());
            }));
    // A record shown before this screen was made has sent its signal already, so the controls and
    // the badge catch up here.
    if (session().recordShown())
        fillControls();
    imgHasID->setVisible(session().editorIdMark());
}

// Changes the three unit captions and nothing else: the limit values stay as they are, and their
// number of decimals is set in FormShow().
void TfrmNewUser::showUnit()
{
    const QString unit = unitText(glucoseUnit(m_ctx.settings().record().displayUnit));
    for (QLabel *label : {lUnit01, lUnit02, lUnit03})
        label->setText(unit);
}

PatientSession &TfrmNewUser::session() const
{
    return m_ctx.mainDM->session;
}

// A reference into the session, not a copy: writing through it changes the patient in memory at
// once, before anything is saved.
UserRecord &TfrmNewUser::record()
{
    return session().record();
}

const UserRecord &TfrmNewUser::record() const
{
    return session().record();
}

// Runs at construction and again at each change of language. It sets captions and accessible names
// and leaves the patient's data alone. Some names are put together from captions set earlier in
// this method, so the order of its parts matters.
void TfrmNewUser::InitTexts()
{
    const TextTable &t = m_ctx.texts();
    // A generic lambda, because it serves labels, radio buttons and check boxes, which each have
    // their own setText().
    const auto set = [&t](auto *widget, int line) { widget->setText(t.text(line)); };
    // Fitting starts from the form's own font each time, whatever an earlier language left on the
    // label.
    const QFont plain = font();
    setFittingWrappedText(tntl_ID, plain, t.text(TextLine::Id));
    setFittingWrappedText(tntl_NameBirth, plain, t.text(TextLine::NameBirthday));
    setFittingWrappedText(tntl_Sex, plain, t.text(TextLine::Male) + QStringLiteral(" / ") + t.text(TextLine::Female));
    setFittingWrappedText(tntl_Meter, plain, t.text(TextLine::MeterModelName));
    setFittingWrappedText(tntl_Comment, plain, t.text(TextLine::Comments));
    set(rbMale, TextLine::Male);
    set(rbFemale, TextLine::Female);
    const std::array<QLabel *, TimeRecord::SlotCount> working = {tntl_BFBF, tntl_AFBF, tntl_BFLN, tntl_AFLN,
                                                                 tntl_BFDI, tntl_AFDI, tntl_NI};
    const std::array<QLabel *, TimeRecord::SlotCount> notWorking = {
        tntl_BFBF1, tntl_AFBF1, tntl_BFLN1, tntl_AFLN1, tntl_BFDI1, tntl_AFDI1, tntl_NI1};
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot) {
        set(working[slot], TextLine::MealTimes[slot]);
        set(notWorking[slot], TextLine::MealTimes[slot]);
    }
    for (int box = 0; box < 14; ++box)
        set(weekdayBoxes[box], TextLine::DayNames[box % 7]);
    set(tntl_UserInformation, TextLine::UserInformation);
    set(tntl_WorkingDay, TextLine::WorkingDay);
    set(tntl_nonWorkingDay, TextLine::NonWorkingDay);
    set(tntl_Identify, TextLine::Identify);
    set(tntl_TargetRange, TextLine::TargetRange);
    set(tntl_WarningLimits, TextLine::WarningLimits);
    setFittingText(tntl_Upper, plain, t.text(TextLine::Upper));
    setFittingText(tntl_Lower, plain, t.text(TextLine::Lower));
    setFittingText(tntl_Hypo, plain, t.text(TextLine::Hypo));
    set(pnlTurnOn, TextLine::TurnMeterOffAndOn);
    QFont bold = font();
    bold.setBold(true);
    // The bottom row has room: its two buttons grow with their texts (save keeps its right edge).
    const auto widthFor = [&bold](const QString &text) {
        // The text plus 28 pixels of margin, kept between 130 and 300: a text of 90 gives 118 and
        // becomes 130, one of 200 gives 228, and one of 290 gives 318 and becomes 300.
        return std::clamp(QFontMetrics(bold).horizontalAdvance(text) + 28, 130, 300);
    };
    // The widths are set before the texts are fitted, so that the fitting works with the new room.
    // The save button moves left as it grows: at a width of 200 it starts at 610 and still ends at
    // 810.
    btnDataViewShow->resize(widthFor(t.text(TextLine::DataView)), btnDataViewShow->height());
    const int saveWidth = widthFor(t.text(TextLine::Save));
    btnPatientSave->setGeometry(810 - saveWidth, btnPatientSave->y(), saveWidth, btnPatientSave->height());
    setFittingText(btnPatientSave, bold, t.text(TextLine::Save));
    setFittingText(btnDataViewShow, bold, t.text(TextLine::DataView));
    // The left column's button has the same caption.
    btnDataViewShow->setAccessibleName(t.text(TextLine::Back) + QStringLiteral(": ") + btnDataViewShow->text());
    setFittingText(btnIdentifySend, bold, t.text(TextLine::Send));
    setFittingText(NxGlyphButton1, bold, t.text(TextLine::Send));

    // Gives the boxes the numbers 1 to 4. Both arguments go in with one arg() call, so a percent
    // sign in the translated text is not taken for a place to fill.
    for (int i = 0; i < 4; ++i)
        seID[i]->setAccessibleName(QStringLiteral("%1 %2").arg(t.text(TextLine::Id), QString::number(i + 1)));
    eName->setAccessibleName(t.text(TextLine::Name));
    for (QRadioButton *gender : {rbMale, rbFemale})
        gender->setAccessibleName(t.text(TextLine::Gender) + QStringLiteral(": ") + gender->text());
    eBirthYear->setAccessibleName(t.text(TextLine::BirthDate) + QStringLiteral(": ") + t.text(TextLine::Year));
    cbBirthMonth->setAccessibleName(t.text(TextLine::BirthDate) + QStringLiteral(": ") + t.text(TextLine::Month));
    cbBirthDay->setAccessibleName(t.text(TextLine::BirthDate) + QStringLiteral(": ") + t.text(TextLine::Day));
    btnIdentifySend->setAccessibleName(t.text(TextLine::Identify) + QStringLiteral(": ") + t.text(TextLine::Send));
    NxGlyphButton1->setAccessibleName(t.text(TextLine::SetMeterClock));
    cbDatePicker->setAccessibleName(t.text(TextLine::Date));
    tpCurTimePicker->setAccessibleName(t.text(TextLine::Time));
    // Both columns hold the same captions: the column's heading tells them apart.
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot) {
        // Reads the heading and the caption back from the labels, so both must have been given the
        // new language by this point.
        workingTimePickers[slot]->setAccessibleName(tntl_WorkingDay->text() + QStringLiteral(": ") + working[slot]->text());
        notWorkingTimePickers[slot]->setAccessibleName(tntl_nonWorkingDay->text() + QStringLiteral(": ")
                                                       + notWorking[slot]->text());
    }
    for (int box = 0; box < 14; ++box)
        weekdayBoxes[box]->setAccessibleName((box < 7 ? tntl_WorkingDay : tntl_nonWorkingDay)->text()
                                             + QStringLiteral(": ") + weekdayBoxes[box]->text());
}

// Runs for a restored window as well as for a change of screen. FormShow() does not reload the
// patient, so unsaved typing survives both.
void TfrmNewUser::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    FormShow();
}

void TfrmNewUser::FormShow()
{
    // No decimals for display unit 0, one for any other. A unit changed while the screen is open
    // alters the captions at once, but the decimals only at the next showing.
    const int decimals = m_ctx.mainDM->settings.displayUnit != 0 ? 1 : 0;
    for (LimitEdit *edit : {eTargetUpper, eTargetLower, eLimitsHypo})
        edit->setDisplayDecimals(decimals);
    // Another screen ended the wait for the meter: nothing would hear it now.
    const DownloadSession &download = m_ctx.mainDM->download;
    // Both conditions are needed: with the search timer running or the port open, a command is
    // still under way and the request to the user must stay.
    if (!download.tmrSearchCOMM.isActive() && !download.CPort1.isOpen())
        pnlTurnOn->hide();
}

PatientPlaces TfrmNewUser::places() const
{
    return session().places();
}

// Does not touch the controls itself; they are filled by fillControls() when the session reports a
// change of the record.
void TfrmNewUser::ShowUserInfo()
{
    session().showRecord();
}

// Copies the session's record into the controls and overwrites unsaved typing. Several setters run
// change handlers on the way: the identifier goes to the session and the boxes, the times are
// corrected, and the weekday pairs follow each other.
void TfrmNewUser::fillControls()
{
    const UserRecord &r = record();
    eUserID->setText(r.id);
    eUserIDChange(); // also when the text was already there: the boxes may have been edited
    eName->setText(r.name);

    // Month and day count from 1 and the lists from 0: a birthday in March selects index 2. A
    // value of 0 would give index -1, which selects nothing.
    const BirthFields birth = birthFields(r.birth);
    eBirthYear->setText(birth.year);
    cbBirthMonth->setCurrentIndex(birth.month - 1);
    cbBirthDay->setCurrentIndex(birth.day - 1);
    (r.gender ? rbMale : rbFemale)->setChecked(true);
    eMeterModel->setText(r.model);
    mmComments->setPlainText(memoTextOfComment(r.comment));
    eTargetUpper->setValue(r.upperTarget);
    eTargetLower->setValue(r.lowerTarget);
    eLimitsHypo->setValue(r.hypoLimit);
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot)
        workingTimePickers[slot]->setText(pickerTimeText(r.workingTimes.text(slot)));
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot)
        notWorkingTimePickers[slot]->setText(pickerTimeText(r.notWorkingTimes.text(slot)));

    // Date and time for the meter are not part of the record. They are set to the present at each
    // fill and then stand still until edited or filled again.
    const DateTime now = dt::now();
    cbDatePicker->setDate(QDate::currentDate());
    tpCurTimePicker->setText(dt::format(now, QStringLiteral("hh:nn:ss")));
    // Sets the seven working boxes only; each one that changes flips its non-working partner
    // through cbisWorkClick(). One that does not change sends no signal, and its partner is
    // already the opposite.
    for (int day = 0; day < 7; ++day)
        weekdayBoxes[day]->setChecked(r.workingDays[day]);
    lHCode->setText(m_ctx.mainDM->settings.identifyCode);
}

// Copies the controls into the session's record without saving it. The identifier is read from the
// hidden eUserID, so the boxes must have been joined into it before the call.
void TfrmNewUser::ReadUserInfo()
{
    // Refused before the record changes: the patient keeps the limits shown last.
    checkLimitsToStore(float(eLimitsHypo->value()), float(eTargetLower->value()), float(eTargetUpper->value()),
                       record().hyperLimit, places().loadedMmol);
    UserRecord &r = record();
    r.id = eUserID->text();
    r.name = eName->text();
    // Cleared first: should birthFromFields() throw, the record holds 0.0 and not the birthday
    // from before.
    r.birth = 0.0;
    r.birth = birthFromFields(eBirthYear->text(), cbBirthMonth->currentText(), cbBirthDay->currentText());
    r.gender = rbMale->isChecked();
    r.model = eMeterModel->text();
    r.comment = commentFromMemo(mmComments->toPlainText());
    r.upperTarget = static_cast<float>(eTargetUpper->value());
    r.lowerTarget = static_cast<float>(eTargetLower->value());
    r.hypoLimit = static_cast<float>(eLimitsHypo->value());
    // displayText() keeps the underscores of digits not typed, so mealTimeText() gets every digit
    // at its own position.
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot)
        r.workingTimes.text(slot) = mealTimeText(workingTimePickers[slot]->displayText());
    for (int slot = 0; slot < TimeRecord::SlotCount; ++slot)
        r.notWorkingTimes.text(slot) = mealTimeText(notWorkingTimePickers[slot]->displayText());
    // The seven working boxes are enough, because the others hold the opposite.
    for (int day = 0; day < 7; ++day)
        r.workingDays[day] = weekdayBoxes[day]->isChecked();
}

void TfrmNewUser::actNewUserLoadExecute()
{
    session().newDefaultPatient();
}

// Loads by the hidden field: digits typed into the boxes but not yet joined into it are not used.
void TfrmNewUser::actUserInformationLoadExecute()
{
    session().loadById(eUserID->text());
}

// Joins the boxes, reads the controls, then saves, in this order because ReadUserInfo() takes the
// identifier from eUserID. The previous identity is handed on to the session, and is absent when
// the caller has none to give. Exceptions go through to the caller.
void TfrmNewUser::savePatient(const std::optional<PatientIdentity> &previous)
{
    eUserID->setText(joinIdGroups({seID1->text(), seID2->text(), seID3->text(), seID4->text()}));
    ReadUserInfo();
    session().save(previous);
}

void TfrmNewUser::actNewUserSaveExecute()
{
    savePatient(std::nullopt);
}

// Saves with checks and a message to the user. refusedFlag is 1 after a refusal dealt with here.
// An exception not caught here leaves the flag at 0 but passes through armMeterCommand() too, so
// no command is sent in that case either.
void TfrmNewUser::btnPatientSaveClick()
{
    refusedFlag = 0;
    // Joined before the check below, which would otherwise judge the old identifier and miss what
    // was typed in the boxes.
    eUserID->setText(joinIdGroups({seID1->text(), seID2->text(), seID3->text(), seID4->text()}));
    // The patient the editor was loaded with.
    const PatientIdentity previous{m_ctx.patientId(), m_ctx.patientName()};
    int line = TextLine::UpdatedAndSaved;
    // Only picks the message for an identifier that may be used; it is shown at the end, after the
    // save has worked. A taken identifier stops here, before the record is touched, and the typed
    // boxes stay for correction.
    switch (checkNewIdentifier(eUserID->text(), previous.id, m_ctx.mainDM->settings.saveFolder)) {
    case IdentifierCheck::Unchanged:
        break;
    case IdentifierCheck::Changed:
        line = TextLine::Saved;
        break;
    case IdentifierCheck::Taken:
        refusedFlag = 1;
        m_ctx.showMessage(m_ctx.texts().text(TextLine::IdentifierTaken));
        return;
    }
    try {
        savePatient(previous);
    } catch (const FileChangedElsewhere &changed) {
        // Answering no drops the edits on this screen and loads what the other side saved.
        if (!m_ctx.askOverwriteTheirs(changed.message())) {
            refusedFlag = 1;
            session().reloadTheirs();
            return;
        }
        // The record already holds the edits, read before the save was refused, so the session
        // saves again without reading the controls a second time.
        session().overwriteTheirsAtNextSave();
        session().save(previous);
    } catch (const PatientRegisteredElsewhere &registered) {
        // The other computer's patient is the one stored: it is shown, nothing of this one written.
        refusedFlag = 1;
        session().loadById(eUserID->text());
        m_ctx.showMessage(registered.message());
        return;
    } catch (const PatientFolderClash &clash) {
        // Nothing moved: the editor goes back to the identity the files still have.
        refusedFlag = 1;
        // ReadUserInfo() has already written the new identity into the record, so the record and
        // the controls are both set back.
        record().id = previous.id;
        record().name = previous.name;
        eUserID->setText(previous.id);
        // Called directly because setText() sends no signal when the text is the same, as when
        // only the name had been changed.
        eUserIDChange();
        eName->setText(previous.name);
        m_ctx.showMessage(clash.message());
        return;
    }
    m_ctx.showMessage(m_ctx.texts().text(line));
}

// Passes the identifier to the session and splits it into the boxes. Setting the boxes starts
// nothing further, as no handler listens to them.
void TfrmNewUser::eUserIDChange()
{
    const QString id = eUserID->text();
    if (id.isEmpty()) {
        eUserID->setText(unknownPatientId()); // runs this handler again
        return;
    }
    // Comes before the comparison below, so the session learns the identifier even when the boxes
    // need no change.
    session().setEditorId(id);
    // Boxes that already make this identifier stay as they are: a group shorter
    // than 4 characters would otherwise be cut at the wrong places.
    if (joinIdGroups({seID1->text(), seID2->text(), seID3->text(), seID4->text()}) == id)
        return;
    const IdGroups groups = splitIdGroups(id);
    for (int i = 0; i < 4; ++i)
        seID[i]->setText(groups[i]);
}

// Keeps the two boxes of a weekday opposite. Ticking one unticks its partner, whose own signal
// runs this handler again; that run sets the first box to the state it already has, which sends no
// signal, and the exchange ends.
void TfrmNewUser::cbisWorkClick(QCheckBox *box)
{
    // A box outside the array is ignored, so the index below stays within 0 to 13.
    const auto it = std::find(weekdayBoxes.begin(), weekdayBoxes.end(), box);
    if (it == weekdayBoxes.end())
        return;
    const int index = static_cast<int>(it - weekdayBoxes.begin());
    weekdayBoxes[weekdayPartner(index)]->setChecked(!box->isChecked());
}

// Corrects a time while it is being typed. Setting the corrected text runs this handler again, and
// that ends as soon as the correction returns its input unchanged.
void TfrmNewUser::tpBeforeBreakfastWChange(QLineEdit *picker)
{
    const QString shown = picker->displayText();
    const QString corrected = correctedPickerTime(shown);
    if (corrected == shown)
        return;
    // setText() moves the cursor to the end, so it is put back; otherwise typing after a
    // correction would go on in the wrong place.
    const int cursor = picker->cursorPosition();
    picker->setText(corrected);
    picker->setCursorPosition(cursor);
}

} // namespace glucalog

namespace glucalog {

// Saves the patient, prepares the command and starts looking for the meter. The request comes as a
// function because the code and the identifier are read only after the save has gone through.
void TfrmNewUser::armMeterCommand(
    const std::function<MeterWriteRequest(const QString &code, const QString &id)> &request)
{
    btnPatientSaveClick();
    if (refusedFlag != 0)
        return;
    eUserID->setText(joinIdGroups({seID1->text(), seID2->text(), seID3->text(), seID4->text()}));
    DownloadSession &download = m_ctx.mainDM->download;
    // Stored before the search is switched on, so that the command is in place by the time a meter
    // is found.
    download.writeRequest() = request(lHCode->text(), eUserID->text());
    actNewUserSave();
    pnlTurnOn->show();
    download.switchSearchOn();
}

void TfrmNewUser::actSendIDExecute()
{
    armMeterCommand(identifierCommandRequest);
}

// The time is checked before armMeterCommand() runs, so a wrong one ends here with nothing saved
// and no search started.
void TfrmNewUser::actSendDateExecute()
{
    const std::optional<DateTime> time = dt::parseTime(correctedPickerTime(tpCurTimePicker->text()));
    if (!time)
        throw GlucalogError(QStringLiteral("The time \"%1\" is not a time of day.").arg(tpCurTimePicker->text()));
    const QDate date = cbDatePicker->date();
    // Made from the fields as they stand at the click; the time spent waiting for the meter is not
    // added.
    const QString clock = meterClockText(*dt::encode(date.year(), date.month(), date.day()), *time);
    // Capturing the text by reference works because armMeterCommand() calls the function before it
    // returns and keeps just its result. If it ever stored the function, the text would have to be
    // captured by value.
    armMeterCommand([&clock](const QString &code, const QString &id) { return clockCommandRequest(code, id, clock); });
}

} // namespace glucalog
