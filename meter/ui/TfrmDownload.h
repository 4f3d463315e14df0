#pragma once

#include "context/ScreenHost.h"
#include "ui/ScreenForm.h"

#include <QLabel>
#include <QProgressBar>

namespace glucalog {

// The download screen: the meter picture until the meter says hello, the status
// text and the progress of the transfer.
class TfrmDownload : public ScreenForm
{
    Q_OBJECT

public:
    static constexpr ScreenId kScreenId = ScreenId::Download;

    explicit TfrmDownload(AppContext &ctx);

    // Progress 0 of 100.
    void actDownloadInit();
    // Readings received of the announced count; more than announced keeps the bar full.
    void setProgress(int value);
    void setProgressMaximum(int readingCount);
    // The meter said hello: its switched-off picture goes.
    void meterAwake() { imgLCD_OFF->hide(); }
    // The logbook, filled from the reading set, takes this screen's place; the
    // main window's buttons stay as they are and the port stays open.
    void actDataListView();
    void setStatus(const QString &text) { tntlCOMM_Status->setText(text); }
    QString status() const { return tntlCOMM_Status->text(); }
    // Under the progress: why the last transfer filed nothing.
    void setNotice(const QString &text);

    QLabel *imgLCD_OFF;
    QProgressBar *CGauge1;
    QLabel *tntlCOMM_Status;
    QLabel *tntlNotice;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace glucalog
