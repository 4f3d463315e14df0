#pragma once

#include "context/ScreenHost.h"
#include "report/ReportPages.h"
#include "report/ui/ReportOutput.h"
#include "ui/ScreenForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <memory>

class QPainter;

namespace glucalog {

class ReportSender;
struct SendResult;

// The page selector: its step is -1, so up goes to the previous page and down
// to the next; no typing.
class PageSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit PageSpinBox(QWidget *parent = nullptr);
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;
};

// The report: page preview, printing, pictures and sending.
class TfrmReport : public ScreenForm
{
    Q_OBJECT

public:
    static constexpr ScreenId kScreenId = ScreenId::Report;
    // The page: its keys work at once.
    QWidget *firstControl() const override { return pb1; }

    explicit TfrmReport(AppContext &ctx);
    ~TfrmReport() override;

    void FormShow();
    void FormHide();
    // The patient block shows the patient the editor holds on file.
    void FormActivate();
    // All five check boxes.
    void chkDevPrintClick();
    void sSpinEdit1Change();
    // The page count, after reading the settings file again.
    void btn3Click();
    void LoadReportChoices();
    void SaveReportChoices();
    // The preview box's paint: the selected page as the last preparation made it.
    // It only draws: no chart is computed, no file read, no screen changed.
    void pb1Paint(QPainter &painter);
    void btnPreview1Click(QPainter &painter);
    void btnPreview2Click(QPainter &painter);
    // Print by the page layout. The sender is passed on: when it is the data
    // module (the automatic printing), no message follows the job.
    void onReportPrint(QObject *sender);
    void PrintClick(QObject *sender);
    void btnPrint2Click(QObject *sender);
    // The pictures of the grouped and of the single-block layout.
    void btn1Click();
    void btn2Click();
    // The whole report as one PDF file beside the pictures.
    void btnPdfClick();
    void NxGlyphButton1Click();
    // Send: reads the settings again, writes the pictures by the page layout,
    // then mails a link, uploads them or only says they are saved. Refused while
    // an upload runs.
    void actSendEmailExecute();
    // Logs in to the FTP server off the screen's thread; the upload timer starts
    // once that worked.
    void NxGlyphButton2Click();
    void tmrSendTimer();
    bool sending() const;
    // Scrolls the preview by minus the wheel's delta.
    void FormMouseWheel(int delta);

    ReportChoices reportChoices() const;
    int pageCount() const { return m_pageCount; }
    // Pictures written by the last complete export.
    int pictureCount() const { return int(m_pictureFiles.size()); }

    QLabel *tntlTitle;
    QCheckBox *chkDevPrint;
    QCheckBox *chkPiePrint;
    QCheckBox *chkAvgPrint;
    QCheckBox *chkLogBookPrint;
    QCheckBox *chkStatsPrint;
    PageSpinBox *sSpinEdit1;
    QLabel *tntlTotalPages;
    QPushButton *btn3; // hidden; the code clicks it
    QScrollArea *ScrollBox1;
    QWidget *pb1;
    QPushButton *btnPdf;
    QPushButton *btnPrint;
    QPushButton *NxGlyphButton1; // Send
    QTimer *tmrSend; // one shot: the upload, a second after the login
    QProgressBar *pbSend; // pictures and bytes of the running upload

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The preview says which page it shows.
    void namePreviewPage();
    // The selected page of the layout with its chart pictures and notes, made
    // whenever the page, the choices or the readings change; the chart screens
    // are then left on its last views.
    void preparePreview();
    void preview(QPainter &painter, PageLayout layout);
    // The chart screens on the last view of each chart on these pages; what
    // could not be read is told once.
    void leaveChartsOnLastViews(const QVector<ReportPage> &pages, QStringList problems = {});
    void print(PageLayout layout, QObject *sender);
    void writePictures(PageLayout layout);
    // The picture base name of the patient the editor holds.
    QString baseName() const;
    void sendFinished(const SendResult &result);
    void endSend();
    void captionTexts();
    void setChoices(const ReportChoices &choices);
    // Page Up/Down and the arrow keys; true when the key moved the page.
    bool pageKey(int key);

    int m_pageCount = 0;
    // What the preview paints: the page's values and pictures, ready.
    ReportJob m_preview;
    PageLayout m_previewLayout = PageLayout::Grouped;
    int m_previewPage = 0; // from 1; 0 when there is no such page
    bool m_previewShown = false;
    // Problems told since the report was shown, not told again.
    QStringList m_toldProblems;
    // The pictures the last export wrote: exactly what a send uploads.
    QStringList m_pictureFiles;
    ReportSender *m_sender = nullptr;
};

} // namespace glucalog
