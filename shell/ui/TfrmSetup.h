#pragma once

#include "context/ScreenHost.h"
#include "store/SafeSave.h"
#include "ui/ScreenForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace glucalog {

class IdentifyCodeBoxes;
class LimitEdit;

// The settings screen: four pages (System, Display, Print, Transfer) showing the
// settings record, and the save that writes it back and brings the program into line.
class TfrmSetup : public ScreenForm
{
    Q_OBJECT

public:
    static constexpr ScreenId kScreenId = ScreenId::Setup;

    explicit TfrmSetup(AppContext &ctx);

    void InitStrResource();
    void actSystemLoad();
    void actDisplayLoad();
    void actPrintLoad();
    void actTranferLoad();
    void actTabUpdate();
    void actLoadDefaultPrinter();
    void WriteSetting();
    void actSaveSetting();
    // The trusted server identity leaves the settings file at once.
    void btnForgetFingerprintClick();
    // The unit labels and limit boxes of this screen; the editor follows a save itself.
    void actUpdateAllUnit();
    void actUpdateDateTimeFormat();

    // System
    QWidget *pnlSystem;
    std::array<QLineEdit *, 3> eIDCode;
    QRadioButton *rbYYYYMMDD, *rbMMDDYYYY, *rbYYYYDDMM, *rbDDMMYYYY;
    QLineEdit *deSaveFolder;
    QRadioButton *rb12H, *rb24H;
    QComboBox *cbLangType;
    QRadioButton *rbMgPerGl, *rbMmolPerL;
    // Display
    QWidget *pnlDisplay;
    LimitEdit *eRangeHypo, *eRangeTargetUpper, *eRangeTargetLower;
    QLabel *lUnit01, *lUnit02, *lUnit03;
    QRadioButton *rbDefDevGraph, *rbDefPieGraph, *rbDefDotGraph, *rbDefDataList;
    QRadioButton *rbDefTime, *rbDefWeek, *rbDefPeriod;
    QRadioButton *rbDefWorking, *rbDefNotWorking, *rbDefAllDay;
    QCheckBox *cbGraphHypo, *cbGraphMax, *cbGraphMin, *cbGraphTarget, *cbGraphDev;
    QCheckBox *cbHighContrast;
    // Print
    QWidget *pnlPrint;
    QComboBox *cbDefaultPrinter;
    QRadioButton *rbAutoPrintOFF, *rbAutoPrintON;
    QRadioButton *rbPageLayout1, *rbPageLayout2;
    QCheckBox *cbDevDays, *cbDevWeeks, *cbDevPeriod;
    QCheckBox *cbDotDays, *cbDotWeeks, *cbDotPeriod;
    QCheckBox *cbPieAllDays, *cbPieWorkingDays, *cbPieNotWorkingDays;
    // Transfer
    QWidget *pnlTransfer;
    QRadioButton *tntrb_Mail, *tntrb_FTP, *tntrb_File;
    QLineEdit *edFrom, *edTo, *edSubject;
    QPlainTextEdit *mmMessage;
    QLineEdit *edHostName, *edID, *medtPW;
    QComboBox *cbProtocol;
    QLineEdit *edFingerprint; // read-only: only a trust answer sets it
    QPushButton *btnForgetFingerprint;
    QLineEdit *edSshKey;
    QLineEdit *sDirectoryEdit1;

    QToolButton *btnSystem, *btnDisplay, *btnPrint, *btnTransfer;
    QPushButton *NxGlyphButton1;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makePage();
    // Controls whose caption comes from text table line `line`.
    QLabel *caption(QWidget *page, int line, int x, int y, int width = 200, bool heading = false);
    QRadioButton *radio(QWidget *page, QButtonGroup *group, int number, int line, int x, int y,
                        int width = 170);
    QCheckBox *check(QWidget *page, int line, int x, int y, int width = 170);
    // Defined in the .cpp, so it can be used only there.
    template <typename Widget> void captioned(Widget *widget, int line);
    QLineEdit *folderBox(QWidget *page, int x, int y);
    void showPage(QWidget *page);
    void FormShow();
    void refillLanguages(const std::array<int, 11> &lines, int select);

    // The setting routines: one field or group into its controls.
    void SetIDCode(const QString &code);
    static void checkNumber(QButtonGroup *group, int number);
    static int checkedNumber(const QButtonGroup *group, int last);

    QButtonGroup *m_dateFormat, *m_timeFormat, *m_unit, *m_defGraph, *m_defTime, *m_defDay;
    QButtonGroup *m_autoPrint, *m_pageLayout, *m_transfer;
    std::vector<std::pair<std::function<void(const QString &)>, int>> m_captions;
    // Buttons named with their group's heading (a label or the page's button): (heading, button).
    std::vector<std::pair<QWidget *, QAbstractButton *>> m_grouped;
    QWidget *m_pages[4] = {};
    IdentifyCodeBoxes *m_codeBoxes = nullptr;
    bool m_passwordTyped = false;
    // The settings file as the boxes were filled from it.
    std::optional<LoadedFile> m_shownSettings;
};

} // namespace glucalog
