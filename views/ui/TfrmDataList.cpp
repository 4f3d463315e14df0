#include "views/ui/TfrmDataList.h"

#include "charts/ui/NavIcons.h"
#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "report/FhirBundle.h"
#include "report/ReadingsCsv.h"
#include "report/ui/ReportSources.h"
#include "store/Errors.h"
#include "store/ReadingFile.h"
#include "store/TextTable.h"
#include "ui/ErrorBoundary.h"
#include "ui/FitText.h"
#include "ui/KeyboardAccess.h"
#include "views/LogbookRows.h"
#include "views/LogbookModel.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QStandardPaths>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace glucalog {

namespace {

const QColor kRuleColour(0xd8, 0xe0, 0xe8);

// grdDataListDrawCell: every cell of a row coloured by the row's stored value.
class LogbookCellPainter : public QStyledItemDelegate
{
public:
    LogbookCellPainter(const LogbookModel &model, const SettingManager &settings, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model), m_settings(settings)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant record = index.data(LogbookModel::RecordRole);
        if (!record.isValid())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const LogbookCellColours colours =
            logbookRowColours(m_model.readings()[size_t(record.toInt())], m_model.limits(), selected,
                              m_settings.highContrast);
        painter->save();
        painter->fillRect(option.rect, QColor(QRgb(colours.background)));
        QFont font = option.font;
        font.setBold(true);
        const QString text = index.data().toString();
        painter->setFont(fittingFont(font, text, option.rect.width() - 4));
        painter->setPen(QColor(QRgb(colours.text)));
        painter->drawText(option.rect, Qt::AlignCenter, text);
        // Horizontal lines only.
        painter->setPen(kRuleColour);
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }

private:
    const LogbookModel &m_model;
    const SettingManager &m_settings;
};

constexpr int kColumnWidths[] = {119, 97, 112, 119, 174, 165};
constexpr int kUnusedColumnWidth = 120;
constexpr int kRowHeight = 30;
constexpr int kGridTop = 126;
constexpr int kGridRows = 18;

// The patient glyph with a plus: a new patient rather than the patient list.
QIcon newPatientIcon()
{
    // Pixmaps are implicitly shared, so painting on this one detaches it and leaves the plain
    // patient icon unchanged. The plus crosses at (25, 8), in the top right corner of the 32 by 32
    // picture.
    QPixmap pixmap = navIcon(NavGlyph::Patients).pixmap(32, 32);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2e, 0x8b, 0x3e), 3));
    p.drawLine(QPointF(25, 2), QPointF(25, 14));
    p.drawLine(QPointF(19, 8), QPointF(31, 8));
    return QIcon(pixmap);
}

} // namespace

QWidget *TfrmDataList::firstControl() const
{
    return grdDataList;
}

TfrmDataList::TfrmDataList(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("DATALIST"))
{
    LogbookModel &logbook = ctx.mainDM->session.logbook();
    grdDataList = new QTableView(this);
    grdDataList->setObjectName(QStringLiteral("grdDataList"));
    grdDataList->setModel(&logbook);
    grdDataList->horizontalHeader()->hide();
    grdDataList->verticalHeader()->hide();
    grdDataList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdDataList->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grdDataList->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDataList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDataList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDataList->setShowGrid(false);
    grdDataList->setWordWrap(false);
    grdDataList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grdDataList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    letTabLeave(grdDataList);
    int visibleWidth = 0;
    for (int c = 0; c < 6; ++c) {
        grdDataList->setColumnWidth(c, kColumnWidths[c]);
        visibleWidth += kColumnWidths[c];
    }
    // The two spare columns stay empty; hidden, the keys cannot scroll to them.
    for (int c = 6; c < 8; ++c) {
        grdDataList->setColumnWidth(c, kUnusedColumnWidth);
        grdDataList->setColumnHidden(c, true);
    }
    const int scrollBar = grdDataList->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int gridWidth = visibleWidth + scrollBar + 2;
    const int left = (834 - gridWidth) / 2;
    grdDataList->setGeometry(left, kGridTop, gridWidth, kGridRows * kRowHeight + 2);
    grdDataList->setItemDelegate(new LogbookCellPainter(logbook, ctx.settings().record(), grdDataList));
    grdDataList->setStyleSheet(QStringLiteral("QTableView { border: 1px solid #9db8d2; background: white; }"));

    // Six centred labels above the grid, as on the patient list; the last also
    // covers the scroll bar.
    int x = left;
    for (int c = 0; c < 6; ++c) {
        auto *header = new QLabel(this);
        header->setAlignment(Qt::AlignCenter);
        header->setStyleSheet(QStringLiteral(
            "QLabel { background: #4a7fb0; color: white; border-right: 1px solid #6f9cc6; }"));
        const int width = c == 5 ? gridWidth - (x - left) : kColumnWidths[c];
        header->setGeometry(x, kGridTop - 28, width, 28);
        headers.append(header);
        x += kColumnWidths[c];
    }

    m_navRow = makeNavRow(this, ctx, QStringLiteral("btnUserList"), NavGlyph::List);
    btnDataSave = m_navRow.dataSave;
    btnUserList = m_navRow.dataView;
    btnDevGraph = m_navRow.devGraph;
    btnPieGraph = m_navRow.pieGraph;
    btnAvgGraph = m_navRow.avgGraph;
    btnDataListView = m_navRow.dataListView;
    // Shown only while a download's readings could not be filed: saving again
    // once the save folder is back keeps them.
    btnDataSave->setCheckable(false);
    btnDataSave->setIcon(navIcon(NavGlyph::Save));
    btnDataSave->setIconSize(btnUserList->iconSize());
    connect(btnDataSave, &QToolButton::clicked, this, guarded([this] {
        try {
            actCurFileSaveExecute();
            m_ctx.showMessage(m_ctx.texts().text(TextLine::FileSaved));
        } catch (const GlucalogError &e) {
            m_ctx.showMessage(e.message());
        }
    }));
    btnNewPatient = makeNavButton(this, QStringLiteral("btnNewPatient"), btnUserList->x());
    btnNewPatient->setCheckable(false);
    btnNewPatient->setIcon(newPatientIcon());
    btnNewPatient->setIconSize(btnUserList->iconSize());
    connect(btnNewPatient, &QToolButton::clicked, this, guarded([this] { btnNewPatientClick(); }));
    btnExportCsv = new QPushButton(this);
    btnExportCsv->setObjectName(QStringLiteral("btnExportCsv"));
    // Left of the navigation row, which starts at 278; the grid fills the height.
    btnExportCsv->setGeometry(left, 46, 150, 30);
    connect(btnExportCsv, &QPushButton::clicked, this, guarded([this] { btnExportCsvClick(); }));
    setTexts();
    connect(&ctx.texts(), &TextTable::changed, this, guarded([this] { setTexts(); }));
    // A save may change the formats, the unit and the limits the rows show.
    connect(&ctx.settings(), &SettingsService::settingsChanged, this, guarded([this] {
        if (!m_ctx.mainDM->session.readings().empty())
            UpdateDataList();
    }));
    connect(&ctx.mainDM->session, &PatientSession::readingsChanged, this, guarded([this] { UpdateDataList(); }));
}

void TfrmDataList::setTexts()
{
    const TextTable &t = m_ctx.texts();
    captionPictureButton(btnNewPatient, t.text(TextLine::NewUser), navKey(NavGlyph::Patients));
    captionNavRow(m_navRow, t);
    captionPictureButton(btnDataSave, t.text(TextLine::Save), navKey(NavGlyph::Save));
    setFittingText(btnExportCsv, font(), t.text(TextLine::ExportCsv));
    QFont bold = font();
    bold.setBold(true);
    // The grid's own headings (the model's) stay hidden under the labels; a screen reader reads them.
    for (int c = 0; c < 6; ++c)
        setFittingText(headers[c], bold, t.text(TextLine::LogbookHeadings[c]));
    nameGrid();
}

void TfrmDataList::nameGrid()
{
    // Whose logbook, and not the same name as the logbook button of the row above it.
    const QString patient = m_ctx.patientName().isEmpty() ? m_ctx.patientId() : m_ctx.patientName();
    grdDataList->setAccessibleName(m_ctx.texts().text(TextLine::Logbook) + QStringLiteral(": ") + patient);
}

void TfrmDataList::UpdateDataList()
{
    TMainDM &dm = *m_ctx.mainDM;
    dm.takeDisplayPatterns();
    dm.session.refreshLogbook();
    // A reading without a valid date says so across the date and time.
    grdDataList->clearSpans();
    const Readings readings = dm.session.logbook().readings();
    for (size_t i = 0; i < readings.size(); ++i) {
        if (!hasValidDate(readings[i]))
            grdDataList->setSpan(int(i), LogbookModel::kDateColumn, 1, 2);
    }
    nameGrid();
}

void TfrmDataList::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    // Shown at the end of a download it offers a new patient, else the patient list.
    const bool afterDownload = m_ctx.downloadOn();
    btnNewPatient->setVisible(afterDownload);
    btnUserList->setVisible(!afterDownload);
    btnDevGraph->setChecked(false);
    btnPieGraph->setChecked(false);
    btnAvgGraph->setChecked(false);
    btnDataListView->setChecked(true);
    setTexts();
    UpdateDataList();
    // After a download the logbook takes the focus: a screen reader tells the download's end by reading it.
    if (afterDownload)
        grdDataList->setFocus(Qt::OtherFocusReason);
}

void TfrmDataList::actCurFileSaveExecute()
{
    TMainDM &dm = *m_ctx.mainDM;
    const DateTime savedAt = dt::now();
    try {
        dm.requireReadableSettings();
        dm.currentFileName = saveReadingSetForPatient(*dm.readingSet, m_ctx.patientId(),
                                                      m_ctx.patientName(), dm.settings.saveFolder,
                                                      m_ctx.texts(), savedAt, false);
    } catch (const GlucalogError &) {
        btnDataSave->show();
        throw;
    }
    btnDataSave->hide();
    // The file just written is the current one, so the report's pictures are
    // named after it, as after opening it in the patient list; an older stamp
    // would give every download's pictures the same names.
    dm.dataTimeStamp = savedAt;
}

void TfrmDataList::actNewPatientExecute()
{
    m_ctx.navigator().showEditor(Navigator::EditorLoad::AsShown);
}

void TfrmDataList::btnNewPatientClick()
{
    m_ctx.navigator().showEditor(Navigator::EditorLoad::NewPatient);
}

void TfrmDataList::btnExportCsvClick()
{
    const PatientSession &session = m_ctx.mainDM->session;
    const ReadingSet &set = *session.readingSet;
    // No file named after dates that no reading has.
    if (session.readings().empty()) {
        m_ctx.showMessage(m_ctx.texts().text(TextLine::EmptyReport));
        return;
    }
    // A history's file is named after its period.
    const PickerDates days = session.history() ? PickerDates{session.history()->window.first, session.history()->window.last}
                                               : PickerDates{set.firstDateTime, set.lastDateTime};
    const TextTable &t = m_ctx.texts();
    const QString id = m_ctx.patientId();
    const QString name = m_ctx.patientName();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString csvFilter = QStringLiteral("CSV (*.csv)");
    const QString fhirFilter = t.text(TextLine::FhirJson) + QStringLiteral(" (*.json)");

    // Qt's own dialog: the platform's cannot hold the tick box.
    QFileDialog dialog(this, t.text(TextLine::ExportCsv), folder);
    dialog.setObjectName(QStringLiteral("dlgExport"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({csvFilter, fhirFilter});
    dialog.selectFile(readingsCsvFileName(id, name, days.first, days.last));
    auto *withReport = new QCheckBox(t.text(TextLine::FhirWithReport), &dialog);
    withReport->setObjectName(QStringLiteral("chkWithReport"));
    withReport->setEnabled(false);
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(withReport, grid->rowCount(), 0, 1, grid->columnCount());
    connect(&dialog, &QFileDialog::filterSelected, withReport, guarded([&](const QString &filter) {
        const bool fhir = filter == fhirFilter;
        withReport->setEnabled(fhir);
        dialog.selectFile(fhir ? fhirBundleFileName(id, name, days.first, days.last)
                               : readingsCsvFileName(id, name, days.first, days.last));
    }));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    if (dialog.selectedNameFilter() == fhirFilter)
        exportFhir(path, withReport->isChecked());
    else
        saveReadingsCsv(session.readings(), path);
}

void TfrmDataList::exportFhir(const QString &path, bool withReport)
{
    const Readings readings = m_ctx.mainDM->session.readings();
    const TextTable &t = m_ctx.texts();
    if (fhirObservationCount(readings) == 0)
        throw GlucalogError(t.text(TextLine::FhirNoReadings));
    FhirBundleInput input;
    input.readings = readings;
    // Birth date and gender from the editor's record, identifier and name as the main window shows them.
    input.patient = m_ctx.mainDM->session.record();
    input.patient.id = m_ctx.patientId();
    input.patient.name = m_ctx.patientName();
    if (input.patient.id.isEmpty() || input.patient.id == unknownPatientId())
        throw GlucalogError(t.text(TextLine::FhirNoPatient));
    QString warning;
    input.identifierSystem = fhirIdentifierSystem(m_ctx.mainDM->settings.fhirIdentifierSystem, t, &warning);
    input.timestamp = QDateTime::currentDateTime();
    if (withReport) {
        FhirReportForm form;
        form.title = t.text(TextLine::ReportTitle);
        form.pdf = programReportPdf(m_ctx, form.title);
        input.report = form;
    }
    saveFhirBundle(input, path);
    if (!warning.isEmpty())
        m_ctx.showMessage(warning);
}

} // namespace glucalog
