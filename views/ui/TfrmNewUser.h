#pragma once

#include "context/ScreenHost.h"
#include "meter/MeterSession.h"
#include "store/Patient.h"
#include "ui/ScreenForm.h"
#include "views/PatientEditor.h"
#include "views/PatientSession.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <functional>
#include <optional>

namespace glucalog {

class LimitEdit;

// The patient information editor: shows and edits the patient session's record,
// the program's current patient.
class TfrmNewUser : public ScreenForm
{
    Q_OBJECT

public:
    static constexpr ScreenId kScreenId = ScreenId::NewUser;

    explicit TfrmNewUser(AppContext &ctx);

    // The current patient record: the patient session's.
    UserRecord &record();
    const UserRecord &record() const;

    // Set by a save refused because the new identifier belongs to another
    // patient (or its folder could not follow); the meter commands stop on it.
    int refusedFlag = 0;

    // Re-reads the captions from the text table.
    void InitTexts();
    // The unit of the settings in force beside the limits.
    void showUnit();
    // The record into the controls, and the record's patient into the main window.
    void ShowUserInfo();
    // The controls show the record as it is.
    void fillControls();
    // The controls into the record. Throws GlucalogError for a birth date that
    // does not exist or a meal time that is no time of day.
    void ReadUserInfo();

    // The actions other screens run, and their handlers.
    void actNewUserLoad() { actNewUserLoadExecute(); }
    void actUserInformationLoad() { actUserInformationLoadExecute(); }
    void actNewUserSave() { actNewUserSaveExecute(); }
    void actNewUserLoadExecute();
    void actUserInformationLoadExecute();
    void actNewUserSaveExecute();
    void btnPatientSaveClick();

    // Arm the meter write commands for the next meter that connects.
    void actSendIDExecute();
    void actSendDateExecute();

    void eUserIDChange();
    void cbisWorkClick(QCheckBox *box);
    void tpBeforeBreakfastWChange(QLineEdit *picker);

    QLabel *tntlTitle; // the heading, "User Information"
    QLabel *imgHasID;
    // Unit labels beside the three limit boxes: hypo, upper, lower.
    QLabel *lUnit01;
    QLabel *lUnit02;
    QLabel *lUnit03;

    std::array<QLineEdit *, 4> seID;
    QLineEdit *seID1, *seID2, *seID3, *seID4;
    QLineEdit *eUserID;
    QLineEdit *eName;
    QLineEdit *eBirthYear;
    QComboBox *cbBirthMonth, *cbBirthDay;
    QRadioButton *rbMale, *rbFemale;
    QLineEdit *eMeterModel;
    QPlainTextEdit *mmComments;
    LimitEdit *eTargetUpper, *eTargetLower, *eLimitsHypo;

    // Meal-time pickers, in the record's slot order.
    std::array<QLineEdit *, TimeRecord::SlotCount> workingTimePickers;
    std::array<QLineEdit *, TimeRecord::SlotCount> notWorkingTimePickers;
    QLineEdit *tpBeforeBreakfastW, *tpAfterBreakfastW, *tpBeforeLunchW, *tpAfterLunchW,
        *tpBeforeDinnerW, *tpAfterDinnerW, *tpNightW;
    QLineEdit *tpBeforeBreakfastNW, *tpAfterBreakfastNW, *tpBeforeLunchNW, *tpAfterLunchNW,
        *tpBeforeDinnerNW, *tpAfterDinnerNW, *tpNightNW;

    // The 14 weekday boxes: working days Sunday first, then non-working days.
    std::array<QCheckBox *, 14> weekdayBoxes;
    QCheckBox *cbWork_SUN, *cbWork_MON, *cbWork_TUE, *cbWork_WED, *cbWork_THU, *cbWork_FRI, *cbWork_SAT;
    QCheckBox *cbNWork_SUN, *cbNWork_MON, *cbNWork_TUE, *cbNWork_WED, *cbNWork_THU, *cbNWork_FRI,
        *cbNWork_SAT;

    QLabel *lHCode;
    QDateEdit *cbDatePicker;
    QLineEdit *tpCurTimePicker;
    QLabel *pnlTurnOn;
    // A meter said hello: the request to switch it off and on is done with.
    void meterAnswered() { pnlTurnOn->hide(); }
    QPushButton *btnIdentifySend;
    QPushButton *NxGlyphButton1;
    QPushButton *btnPatientSave;
    QPushButton *btnDataViewShow;

    QLabel *tntl_ID, *tntl_NameBirth, *tntl_Sex, *tntl_Meter, *tntl_Comment;
    QLabel *tntl_BFBF, *tntl_AFBF, *tntl_BFLN, *tntl_AFLN, *tntl_BFDI, *tntl_AFDI, *tntl_NI;
    QLabel *tntl_BFBF1, *tntl_AFBF1, *tntl_BFLN1, *tntl_AFLN1, *tntl_BFDI1, *tntl_AFDI1, *tntl_NI1;
    QLabel *tntl_UserInformation; // the heading tntlTitle
    QLabel *tntl_WorkingDay, *tntl_nonWorkingDay;
    QLabel *tntl_Identify, *tntl_CurrentTime;
    QLabel *tntl_TargetRange, *tntl_WarningLimits;
    QLabel *tntl_Upper, *tntl_Lower, *tntl_Hypo;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    PatientSession &session() const;
    PatientPlaces places() const;
    // Writes the patient files; with a previous identity its folder and file follow.
    void savePatient(const std::optional<PatientIdentity> &previous);
    // Saves, then arms what request() builds; a refused save arms nothing.
    void armMeterCommand(const std::function<MeterWriteRequest(const QString &code, const QString &id)> &request);
    QLineEdit *makeTimePicker(QWidget *parent, const QString &name, int x, int y);
    QLabel *makeLabel(int x, int y, int width, bool heading = false);
};

} // namespace glucalog
