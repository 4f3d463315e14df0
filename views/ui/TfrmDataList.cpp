#include "views/ui/TfrmDataList.h"

#include "shell/ui/AppContext.h"
#include "shell/ui/TMainDM.h"
#include "views/LogbookRows.h"

#include <QHeaderView>

namespace glucalog {

namespace {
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
    grdDataList->setGeometry(kGridLeft, kGridTop, x - kGridLeft + 20, 540);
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
    for (int c = 0; c < 6; ++c)
        headers[c]->setText(m_ctx.texts().text(kHeaderLines[c]));
    UpdateDataList();
}

} // namespace glucalog
