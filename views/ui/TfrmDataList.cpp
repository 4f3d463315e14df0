#include "views/ui/TfrmDataList.h"

#include "shell/ui/AppContext.h"
#include "shell/ui/TMainDM.h"
#include "shell/ui/TfrmMain.h"
#include "store/ReadingFile.h"
#include "views/LogbookRows.h"
#include "views/ui/TfrmNewUser.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace glucalog {

namespace {

// grdDataListDrawCell: every cell of a row coloured by the row's stored value.
class LogbookCellPainter : public QStyledItemDelegate
{
public:
    LogbookCellPainter(AppContext &ctx, QObject *parent) : QStyledItemDelegate(parent), m_ctx(ctx) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const ReadingSet &set = *m_ctx.mainDM->readingSet;
        const int row = index.row();
        // The meter may announce more rows than the set can hold: never read past it.
        if (row >= ReadingSet::kCapacity)
            return;
        const TMainDM &dm = *m_ctx.mainDM;
        const UserRecord &patient = m_ctx.frmNewUser->record();
        const LogbookLimits limits = logbookLimits(patient.hypoLimit, patient.lowerTarget,
                                                   patient.upperTarget, dm.settings.displayUnit != 0);
        const bool selected = option.state & QStyle::State_Selected;
        const LogbookCellColours colours = logbookCellColours(set.records[row].value, limits, selected);
        painter->save();
        painter->fillRect(option.rect, QColor(QRgb(colours.background)));
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(QColor(QRgb(colours.text)));
        painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
        painter->restore();
    }

private:
    AppContext &m_ctx;
};

constexpr int kColumnWidths[] = {119, 97, 112, 119, 174, 165};
constexpr int kHeaderLines[] = {87, 28, 127, 58, 18, 89};
constexpr int kGridLeft = 24;
constexpr int kGridTop = 120;
} // namespace

TfrmDataList::TfrmDataList(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("DATALIST"))
{
    grdDataList = new QTableWidget(this);
    grdDataList->setObjectName(QStringLiteral("grdDataList"));
    grdDataList->setColumnCount(8);
    grdDataList->horizontalHeader()->hide();
    grdDataList->verticalHeader()->hide();
    grdDataList->verticalHeader()->setDefaultSectionSize(30);
    grdDataList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDataList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDataList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDataList->setShowGrid(false);
    int x = kGridLeft;
    for (int c = 0; c < 6; ++c) {
        grdDataList->setColumnWidth(c, kColumnWidths[c]);
        auto *header = new QLabel(this);
        header->setAlignment(Qt::AlignCenter);
        header->setGeometry(x, kGridTop - 30, kColumnWidths[c], 28);
        QFont font = header->font();
        font.setBold(true);
        header->setFont(font);
        headers.append(header);
        x += kColumnWidths[c];
    }
    grdDataList->setGeometry(kGridLeft, kGridTop, x - kGridLeft + 20, 500);
    grdDataList->setItemDelegate(new LogbookCellPainter(ctx, grdDataList));
    grdDataList->setStyleSheet(QStringLiteral("QTableWidget { background: white; gridline-color: #d8e0e8; }"));

    const auto button = [this](int line, int left) {
        auto *b = new QPushButton(m_ctx.texts().text(line), this);
        b->setGeometry(left, 634, 128, 36);
        return b;
    };
    btnNewPatient = button(83, kGridLeft);
    btnUserList = button(109, kGridLeft);
    btnDevGraph = button(37, 300);
    btnPieGraph = button(97, 432);
    btnAvgGraph = button(41, 564);
    btnDataListView = button(70, 696);
    for (QPushButton *b : {btnDevGraph, btnPieGraph, btnAvgGraph, btnDataListView})
        b->setCheckable(true);
    connect(btnNewPatient, &QPushButton::clicked, this, [this] { btnNewPatientClick(); });
    connect(btnUserList, &QPushButton::clicked, this, [this] { m_ctx.mainDM->actDataViewShow(); });
    connect(btnDevGraph, &QPushButton::clicked, this, [this] { m_ctx.mainDM->actGraphDevShow(); });
    connect(btnPieGraph, &QPushButton::clicked, this, [this] { m_ctx.mainDM->actGraphPieShow(); });
    connect(btnAvgGraph, &QPushButton::clicked, this, [this] { m_ctx.mainDM->actGraphAvgShow(); });
    connect(btnDataListView, &QPushButton::clicked, this, [this] { m_ctx.mainDM->actDataListView(); });
}

void TfrmDataList::UpdateDataList()
{
    TMainDM &dm = *m_ctx.mainDM;
    ReadingSet &set = *dm.readingSet;
    if (set.count < 1)
        return;
    const int rows = std::min(set.count, ReadingSet::kCapacity);
    grdDataList->setRowCount(rows);
    dm.currentDateFormat = dm.settings.datePattern();
    dm.currentTimeFormat = dm.settings.timePattern();
    set.recomputeFirstLast(dt::now());
    const DisplayFormats formats{dm.currentDateFormat, dm.currentTimeFormat, dm.settings.displayUnit != 0};
    for (int i = 0; i < rows; ++i) {
        const LogbookRow row = logbookRow(set.records[i], i, formats, m_ctx.texts());
        const QString cells[] = {row.number, row.date, row.time, row.value, row.meal, row.note};
        for (int c = 0; c < 6; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignCenter);
            grdDataList->setItem(i, c, item);
        }
    }
}

void TfrmDataList::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    // Shown at the end of a download it offers a new patient, else the patient list.
    const bool afterDownload = m_ctx.frmMain->btnDownload->isChecked();
    btnNewPatient->setVisible(afterDownload);
    btnUserList->setVisible(!afterDownload);
    btnNewPatient->setText(m_ctx.texts().text(83));
    btnUserList->setText(m_ctx.texts().text(109));
    btnDevGraph->setChecked(false);
    btnPieGraph->setChecked(false);
    btnAvgGraph->setChecked(false);
    btnDataListView->setChecked(true);
    for (int c = 0; c < 6; ++c)
        headers[c]->setText(m_ctx.texts().text(kHeaderLines[c]));
    UpdateDataList();
}

void TfrmDataList::actCurFileSaveExecute()
{
    TMainDM &dm = *m_ctx.mainDM;
    dm.currentFileName = saveReadingSetForPatient(*dm.readingSet, m_ctx.frmMain->patientId(),
                                                  m_ctx.frmMain->patientName(), dm.settings.saveFolder,
                                                  m_ctx.texts(), dt::now(), false);
}

void TfrmDataList::actNewPatientExecute()
{
    m_ctx.frmMain->actShowWindowExecute(m_ctx.frmNewUser);
}

void TfrmDataList::btnNewPatientClick()
{
    actNewPatientExecute();
    m_ctx.frmNewUser->actNewUserLoad();
    m_ctx.frmNewUser->actUserInformationLoad();
}

} // namespace glucalog
