#pragma once

#include "ui/PictureLibrary.h"

#include <QLabel>
#include <QList>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

namespace glucalog {

class AppContext;
class KeyboardAccess;
class ScreenForm;

// The main window: five buttons on the left, the patient panel on top and the
// screen area in which exactly one of the nine screens is shown at a time. The
// patient panel and the screen area are laid out on an 834 x 768 canvas, which
// scrolls where the screen cannot show it whole (a small screen, or large
// scaling); the button column beside it stays in view, narrowing and closing
// up to fit.
class TfrmMain : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kClientWidth = 1024;
    static constexpr int kClientHeight = 768;
    static constexpr int kButtonColumnWidth = 190;
    static constexpr int kPatientPanelHeight = 80;

    explicit TfrmMain(AppContext &ctx);

    // Readies the screen area; the screens come in as they are built.
    void placeScreens();
    // Puts a newly built screen into the screen area, hidden.
    void placeScreen(ScreenForm *screen);

    void actShowWindowExecute(ScreenForm *sender);
    void actBtnUpdate();
    void actBtnDownloadExecute();
    void actBtnDataViewExecute();
    void actBtnReportExecute();
    void actBtnSettingExecute();
    void actBtnExitExecute();
    // F1: the keys of the screen shown, in a list that closes with Escape.
    void actShowKeysExecute();

    // The panel's identifier and name; the context holds the current patient.
    void showPatient(const QString &id, const QString &name);

    // Picture "MAIN" at start, "MAINBACK" once a button was used.
    void setBackground(const QString &pictureName);
    // Reads the settings and reloads the language file (every activation).
    void FormActivate();
    // Re-captions the window's own buttons and texts; each screen follows the
    // text table itself.
    void TntMemo1Change();

    QToolButton *btnDownload;
    QToolButton *btnDataView;
    QToolButton *btnReport;
    QToolButton *btnSetting;
    QToolButton *btnExit;
    QWidget *pnl2;
    QWidget *pnlPatientInfo;
    QLabel *lPatientID;
    QLabel *lPatientName;
    QLabel *imgHasID;
    QWidget *pnl1;
    QScrollArea *canvasArea;
    QWidget *canvas;

    // The screen shown in the screen area, if any.
    ScreenForm *shownScreen() const;

protected:
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintCanvas(QPainter &painter);
    void paintButtonColumn(QPainter &painter);
    void layoutButtonColumn();
    // The shown screen's first useful control takes the focus; on a screen without
    // one (the download), its button keeps it.
    void focusShownScreen();
    QToolButton *makeButton(const QString &icon);
    void showWorkArea();
    void captionButtons();
    void keepAtTopOnSmallScreens();

    AppContext &m_ctx;
    PaintedPicture img1;
    bool m_welcome = false; // the picture is "MAIN"
    QList<ScreenForm *> m_screens;
    bool m_activating = false;
    KeyboardAccess *m_keys;
    // The language whose file failed last: reported once, again only after a change.
    int m_failedLanguage = -1;
    QString m_settingsWarning; // the settings file's, as last shown
};

} // namespace glucalog
