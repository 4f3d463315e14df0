#include "views/ui/TfrmDataView.h"

#include "context/AppContext.h"
#include "context/TMainDM.h"
#include "store/Errors.h"
#include "store/Patient.h"
#include "store/ReadingFile.h"
#include "store/TextTable.h"
#include "ui/ErrorBoundary.h"
#include "ui/FitText.h"
#include "ui/KeyboardAccess.h"
#include "ui/PictureLibrary.h"

#include <QCursor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace glucalog {

namespace {

// The hidden columns count as 0, so adding up the whole array gives the visible width, 789.
constexpr int kColumnWidths[PatientColumn::Count] = {58, 139, 179, 99, 159, 0, 0, 155};
constexpr int kRowHeight = 30;
constexpr int kGridTop = 126;
// 16 rows of 30 pixels plus 2 for the frame make the grid 482 high; the buttons below start at 126
// + 480 + 14 = 620.
constexpr int kGridRows = 16;
// Pointer positions left of this, in the screen's coordinates, are on the fold markers.
constexpr int kFoldZoneRight = 100;

// The list's colours have nothing in their top byte. fromRgb ignores that byte and gives an opaque
// colour, where fromRgba would make it transparent.
QColor colour(Rgb value)
{
    return QColor::fromRgb(static_cast<QRgb>(value));
}

// The grid is painted entirely by the screen.
class PatientCellDelegate : public QStyledItemDelegate
{
public:
    explicit PatientCellDelegate(TfrmDataView &form) : QStyledItemDelegate(&form), m_form(form) {}

    // Passes on only the place and the selection state. The screen reads the text from the grid
    // item and the colours and fold marker from the list entry.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_form.tntstrngrd1DrawCell(*painter, option.rect, index.row(), index.column(),
                                   option.state.testFlag(QStyle::State_Selected));
    }

private:
    TfrmDataView &m_form;
};

} // namespace

QWidget *TfrmDataView::firstControl() const
{
    return tntstrngrd1;
}

TfrmDataView::TfrmDataView(AppContext &ctx) : ScreenForm(ctx, QStringLiteral("DATAVIEW"))
{
    ebSearchInput = new QLineEdit(this);
    ebSearchInput->setObjectName(QStringLiteral("ebSearchInput"));
    ebSearchInput->installEventFilter(this);
    NxGlyphButton6 = new QPushButton(this);
    NxGlyphButton6->setObjectName(QStringLiteral("NxGlyphButton6"));
    btn3 = new QPushButton(this);
    btn3->setObjectName(QStringLiteral("btn3"));
    btn3->hide();
    connect(btn3, &QPushButton::clicked, this, guarded([this] { btn3Click(); }));
    connect(NxGlyphButton6, &QPushButton::clicked, this, guarded([this] { btn3Click(); }));

    tntstrngrd1 = new QTableView(this);
    tntstrngrd1->setObjectName(QStringLiteral("tntstrngrd1"));
    tntstrngrd1->setModel(&m_rows);
    tntstrngrd1->horizontalHeader()->hide();
    tntstrngrd1->verticalHeader()->hide();
    tntstrngrd1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tntstrngrd1->verticalHeader()->setDefaultSectionSize(kRowHeight);
    tntstrngrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    tntstrngrd1->setSelectionMode(QAbstractItemView::SingleSelection);
    tntstrngrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tntstrngrd1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tntstrngrd1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tntstrngrd1->setShowGrid(false);
    tntstrngrd1->setWordWrap(false);
    tntstrngrd1->setItemDelegate(new PatientCellDelegate(*this));
    letTabLeave(tntstrngrd1);
    tntstrngrd1->viewport()->installEventFilter(this);
    tntstrngrd1->installEventFilter(this);
    connect(tntstrngrd1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            guarded([this](const QModelIndex &current) { tntstrngrd1SelectCell(current.row()); }));

    // Column headers above the grid, over the visible columns.
    const int scrollBar = tntstrngrd1->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int visibleWidth = 0;
    for (int c = 0; c < PatientColumn::Count; ++c) {
        tntstrngrd1->setColumnWidth(c, kColumnWidths[c]);
        visibleWidth += kColumnWidths[c];
    }
    tntstrngrd1->setColumnHidden(PatientColumn::Kind, true);
    tntstrngrd1->setColumnHidden(PatientColumn::Index, true);
    const int gridWidth = visibleWidth + scrollBar + 2;
    const int left = (834 - gridWidth) / 2;
    tntstrngrd1->setGeometry(left, kGridTop, gridWidth, kGridRows * kRowHeight + 2);
    tntstrngrd1->setStyleSheet(QStringLiteral("QTableView { border: 1px solid #9db8d2; background: white; }"));

    const auto header = [this](const char *name) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral(
            "QLabel { background: #4a7fb0; color: white; border-right: 1px solid #6f9cc6; }"));
        return label;
    };
    tntlNo = header("tntlNo");
    tntlID = header("tntlID");
    tntlName = header("tntlName");
    tntlGender = header("tntlGender");
    tntlDDate = header("tntlDDate");
    tntlDataPeriod = header("tntlDataPeriod");
    QLabel *const headers[PatientColumn::Count] = {tntlNo, tntlID, tntlName, tntlGender, tntlDDate,
                                                   nullptr, nullptr, tntlDataPeriod};
    int x = left;
    for (int c = 0; c < PatientColumn::Count; ++c) {
        if (!headers[c])
            continue;
        // The last header also covers the scroll bar and the frame.
        const int width = c == PatientColumn::Period ? gridWidth - (x - left) : kColumnWidths[c];
        headers[c]->setGeometry(x, kGridTop - 28, width, 28);
        x += kColumnWidths[c];
    }

    const int top = 52;
    ebSearchInput->setGeometry(left, top, 300, 32);
    NxGlyphButton6->setGeometry(left + 308, top, 110, 32);

    const int bottom = kGridTop + kGridRows * kRowHeight + 14;
    btnNewPatient = new QPushButton(this);
    btnNewPatient->setObjectName(QStringLiteral("btnNewPatient"));
    btnNewPatient->setGeometry(left, bottom, 150, 36);
    btnNewPatientShow1 = new QPushButton(this);
    btnNewPatientShow1->setObjectName(QStringLiteral("btnNewPatientShow1"));
    btnNewPatientShow1->setGeometry(left + 160, bottom, 170, 36);
    btnDeleteUser = new QPushButton(this);
    btnDeleteUser->setObjectName(QStringLiteral("btnDeleteUser"));
    btnDeleteUser->setGeometry(left + 340, bottom, 120, 36);
    btnGraphShow = new QPushButton(this);
    btnGraphShow->setObjectName(QStringLiteral("btnGraphShow"));
    btnGraphShow->setGeometry(left + gridWidth - 160, bottom, 160, 36);
    m_buttonFont = btnGraphShow->font();
    m_headerFont = m_buttonFont;
    m_headerFont.setBold(true);
    connect(btnNewPatient, &QPushButton::clicked, this, guarded([this] { btnNewPatientClick(); }));
    connect(btnNewPatientShow1, &QPushButton::clicked, this, guarded([this] { m_ctx.mainDM->actNewPatientShow(); }));
    connect(btnDeleteUser, &QPushButton::clicked, this, guarded([this] { btnDeleteUserClick(); }));
    connect(btnGraphShow, &QPushButton::clicked, this, guarded([this] { tntstrngrd1DblClick(); }));

    il1 = {ctx.pictures().load(QStringLiteral("FOLDCLOSED")), ctx.pictures().load(QStringLiteral("FOLDOPEN"))};
    setHeaderTexts();
    fillGrid({});
    // Another language: the captions and the words in the rows follow at once.
    connect(&ctx.texts(), &TextTable::changed, this, guarded([this] {
        setHeaderTexts();
        btn3Click();
    }));
}

void TfrmDataView::setHeaderTexts()
{
    const TextTable &t = m_ctx.texts();
    setFittingText(tntlNo, m_headerFont, t.text(TextLine::Number));
    setFittingText(tntlID, m_headerFont, t.text(TextLine::Id));
    setFittingText(tntlName, m_headerFont, t.text(TextLine::Name));
    setFittingText(tntlGender, m_headerFont, t.text(TextLine::Gender));
    setFittingText(tntlDDate, m_headerFont, t.text(TextLine::DownloadDate));
    setFittingText(tntlDataPeriod, m_headerFont, t.text(TextLine::DataPeriod));
    // The grid's own headings stay hidden under the labels; a screen reader reads them.
    QStringList headings(PatientColumn::Count);
    headings[PatientColumn::Number] = t.text(TextLine::Number);
    headings[PatientColumn::Id] = t.text(TextLine::Id);
    headings[PatientColumn::Name] = t.text(TextLine::Name);
    headings[PatientColumn::Gender] = t.text(TextLine::Gender);
    headings[PatientColumn::Date] = t.text(TextLine::DownloadDate);
    headings[PatientColumn::Period] = t.text(TextLine::DataPeriod);
    m_rows.setHeadings(headings);
    tntstrngrd1->setAccessibleName(t.text(TextLine::Patients));
    ebSearchInput->setAccessibleName(t.text(TextLine::Search) + QStringLiteral(": ") + t.text(TextLine::Id)
                                     + QStringLiteral(" / ") + t.text(TextLine::Name));
    setFittingText(NxGlyphButton6, m_buttonFont, t.text(TextLine::Search));
    btn3->setText(t.text(TextLine::Search));
    setFittingText(btnNewPatient, m_buttonFont, t.text(TextLine::NewUser));
    setFittingText(btnNewPatientShow1, m_buttonFont, t.text(TextLine::UserInformation));
    setFittingText(btnDeleteUser, m_buttonFont, t.text(TextLine::Delete));
    ebSearchInput->setPlaceholderText(t.text(TextLine::Id) + QStringLiteral(" / ") + t.text(TextLine::Name));
    // The button opens the default view: say which.
    const bool logbook = m_ctx.mainDM && m_ctx.mainDM->settings.defaultGraph == 3;
    setFittingText(btnGraphShow, m_headerFont, t.text(logbook ? TextLine::Logbook : TextLine::Graph));
}

PatientListFormats TfrmDataView::formats() const
{
    const TMainDM &dm = *m_ctx.mainDM;
    return PatientListFormats{dm.currentDateFormat, dm.currentTimeFormat};
}

// Shows everyone again without reading the patients from disk. The search text must be cleared
// first, because the click filters by it.
void TfrmDataView::listAllPatients()
{
    ebSearchInput->clear();
    btn3->click();
}

void TfrmDataView::fillGrid(const QList<PatientListRow> &rows)
{
    const bool any = !rows.isEmpty();
    const int count = static_cast<int>(rows.size());
    const int keep = m_currentRow; // emptying the grid moves its current cell
    m_rows.setRows(rows);
    tntstrngrd1->setEnabled(any);
    btnNewPatientShow1->setEnabled(any);
    btnDeleteUser->setEnabled(any);
    btnGraphShow->setEnabled(any);
    // The highlighted row is the one every action works on.
    if (count > 0)
        selectRow(std::clamp(keep, 0, count - 1));
    tntstrngrd1->viewport()->update();
}

void TfrmDataView::selectRow(int row)
{
    if (row >= 0 && row < m_rows.rowCount())
        tntstrngrd1->setCurrentIndex(m_rows.index(row, PatientColumn::Id));
    m_currentRow = row;
}

void TfrmDataView::actUpdatePatListExecute()
{
    TMainDM &dm = *m_ctx.mainDM;
    ebSearchInput->clear();
    m_list.rebuild(dm.settings.saveFolder);
    QStringList refusals;
    for (const QString &file : m_list.refusedFiles()) {
        if (m_reportedFiles.firstReport(file))
            refusals << patientFileRefusal(file, m_ctx.texts().text(TextLine::NotAPatientFile));
    }
    if (!refusals.isEmpty())
        m_ctx.showMessage(refusals.join(QLatin1Char('\n')));
    if (m_list.isEmpty()) {
        fillGrid({});
        m_rows.showOneEmptyRow();
        tntstrngrd1->clearSelection();
        m_ctx.mainDM->session.clearPatient();
        return;
    }
    fillGrid(m_list.rows(QString(), formats(), m_ctx.texts()));
}

void TfrmDataView::btn3Click()
{
    // Leaves the blank row of an empty list in place.
    if (m_list.isEmpty())
        return;
    fillGrid(m_list.rows(ebSearchInput->text(), formats(), m_ctx.texts()));
}

RowRef TfrmDataView::rowRef(int row) const
{
    return m_rows.ref(row);
}

std::optional<PatientEntry> TfrmDataView::currentEntry() const
{
    if (m_list.isEmpty() || m_currentRow < 0 || m_currentRow >= m_rows.rowCount())
        return std::nullopt;
    return m_list.entry(rowRef(m_currentRow));
}

// Records the row and loads nothing, so moving through the list with the arrow keys does not read
// every file on the way.
void TfrmDataView::tntstrngrd1SelectCell(int row)
{
    m_currentRow = row;
}

bool TfrmDataView::inFoldZone(QPoint pointer) const
{
    // Only a pointer on the grid itself: the show actions run this handler too,
    // with the pointer wherever the button that led here was.
    const QRect rows(tntstrngrd1->viewport()->mapTo(this, QPoint(0, 0)), tntstrngrd1->viewport()->size());
    return pointer.x() < kFoldZoneRight && rows.contains(pointer);
}

void TfrmDataView::UserListClick()
{
    // Takes the pointer's position at this moment. A real click goes to UserListClickAt with the
    // position of its own event, since the pointer may have moved on.
    UserListClickAt(mapFromGlobal(QCursor::pos()));
}

void TfrmDataView::UserListClickAt(QPoint pointer)
{
    // Kept from before the redraw, which rebuilds the reading-file entries.
    const std::optional<PatientEntry> entry = currentEntry();
    if (!entry)
        return;
    if (inFoldZone(pointer)) {
        m_list.toggleFold(rowRef(m_currentRow));
        btn3->click();
    }
    TMainDM &dm = *m_ctx.mainDM;
    if (openHistoryRow(rowRef(m_currentRow), *entry))
        return;
    // The readings in memory belong to the patient before: a save, a chart or a
    // report must not take them for this one's. A damaged file leaves both as they
    // were; a selection tells about it once, opening the row every time.
    if (entry->readingFile.isEmpty()) {
        QString limitsWarning;
        dm.session.selectEntryWithoutReadings(*entry, &limitsWarning);
        if (!limitsWarning.isEmpty())
            m_ctx.showMessage(limitsWarning);
    } else if (!openEntry(*entry, ProblemReport::OncePerFile)) {
        return;
    }
    dm.currentUserFileName = entry->recordFile;
    dm.currentFileName = entry->readingFile;
    dm.dataTimeStamp = entry->date;
}

bool TfrmDataView::openCurrentRow(ProblemReport report)
{
    const std::optional<PatientEntry> entry = currentEntry();
    if (entry && openHistoryRow(rowRef(m_currentRow), *entry))
        return true;
    // A patient without readings is not opened: the editor keeps the patient it
    // shows rather than holding another one than the main window names.
    if (!entry || entry->readingFile.isEmpty())
        return false;
    return openEntry(*entry, report);
}

bool TfrmDataView::openHistoryRow(RowRef ref, const PatientEntry &entry)
{
    if (!ref.isHistory())
        return false;
    TMainDM &dm = *m_ctx.mainDM;
    QString limitsWarning;
    dm.session.openHistory(entry, m_list.historyFolder(ref), &limitsWarning);
    if (!limitsWarning.isEmpty())
        m_ctx.showMessage(limitsWarning);
    // Pictures of its report are named after the day they are made.
    dm.dataTimeStamp = dt::now();
    return true;
}

bool TfrmDataView::openEntry(const PatientEntry &entry, ProblemReport report)
{
    const auto tell = [&] {
        const bool first = m_reportedFiles.firstReport(entry.readingFile);
        return first || report == ProblemReport::Always;
    };
    ReadingFileLoad load;
    QString limitsWarning;
    try {
        load = m_ctx.mainDM->session.openEntry(entry, &limitsWarning);
    } catch (const GlucalogError &) {
        if (!tell())
            return false;
        throw;
    }
    if (!limitsWarning.isEmpty())
        m_ctx.showMessage(limitsWarning);
    if (const QString message = linesNotLoadedMessage(load); !message.isEmpty() && tell())
        m_ctx.showMessage(message);
    return true;
}

// Shared by the double-click, the Enter key and the graph button. Nothing is shown when the row
// could not be opened, so a chart never appears for a row that failed to load.
void TfrmDataView::tntstrngrd1DblClick()
{
    if (!openCurrentRow())
        return;
    TMainDM &dm = *m_ctx.mainDM;
    // Any other setting leaves the patient opened and this screen in front.
    switch (dm.settings.defaultGraph) {
    case 0: dm.actGraphDevShow(); break;
    case 1: dm.actGraphPieShow(); break;
    case 2: dm.actGraphAvgShow(); break;
    case 3: dm.actDataListView(); break;
    default: break;
    }
}

bool TfrmDataView::DeleteAllFileAndDirectory(const QString &folder)
{
    if (deleteAllFileAndDirectory(folder))
        return true;
    m_ctx.showMessage(m_ctx.texts().text(TextLine::NotDeleted));
    return false;
}

void TfrmDataView::btnDeleteUserClick()
{
    const TextTable &t = m_ctx.texts();
    const std::optional<PatientEntry> entry = currentEntry();
    QString question = t.text(TextLine::DeleteQuestion);
    if (entry) {
        question += QLatin1Char('\n') + t.text(TextLine::Id) + QStringLiteral(": ") + entry->id + QStringLiteral("   ")
                    + t.text(TextLine::Name) + QStringLiteral(": ") + entry->name;
    }
    if (!m_ctx.askYesNo(question))
        return;
    if (!entry)
        return;
    // The selected row's own patient or file, not the one the main window shows.
    if (m_list.deleteRow(rowRef(m_currentRow)) == DeleteOutcome::Failed)
        m_ctx.showMessage(m_ctx.texts().text(TextLine::NotDeleted));
    actUpdatePatList();
    UserListClick();
    tntstrngrd1->viewport()->update();
}

void TfrmDataView::btnNewPatientClick()
{
    m_ctx.navigator().showEditor(Navigator::EditorLoad::NewPatient);
}

void TfrmDataView::tntstrngrd1DrawCell(QPainter &painter, const QRect &rect, int row, int column,
                                       bool selected)
{
    // An empty row (also the one row of an empty list) is plain background,
    // never a highlighted bar over nothing.
    const std::optional<PatientEntry> entry = m_list.entry(rowRef(row));
    if (!entry) {
        painter.fillRect(rect, Qt::white);
        return;
    }
    const PatientCellColours colours = patientCellColours(*entry, selected);
    painter.save();
    painter.fillRect(rect, colour(colours.background));
    // Where that face is missing, its metric twin keeps identifiers and periods inside their columns.
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setPixelSize(12);
    font.setBold(true);
    const QString text = m_rows.index(row, column).data().toString();
    const int room = rect.width() - 4;
    const QFont fitted = fittingFont(font, text, room);
    painter.setFont(fitted);
    painter.setPen(colour(colours.text));
    // Too long even in the smallest type: its start stays readable, the tooltip holds it whole.
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, QFontMetrics(fitted).elidedText(text, Qt::ElideRight, room));
    if (column == PatientColumn::Number && entry->fileCount > 1) {
        const QImage &marker = il1[entry->unfolded ? 1 : 0];
        painter.drawImage(rect.left() + 2, rect.top() + (rect.height() - marker.height()) / 2, marker);
    }
    painter.restore();
}

void TfrmDataView::FormShow()
{
    // The caption of the graph button depends on the default view, a setting that can change while
    // this screen is hidden.
    setHeaderTexts();
    actUpdatePatList();
    // Each new show starts at the top, where fillGrid() alone would have kept the earlier
    // position.
    selectRow(0);
    // The top patient is opened as a click on its row opens it; one without
    // readings leaves the current patient as it is.
    if (const std::optional<PatientEntry> entry = currentEntry(); entry && !entry->readingFile.isEmpty())
        UserListClick();
}

void TfrmDataView::showEvent(QShowEvent *event)
{
    ScreenForm::showEvent(event);
    // Its icon comes from the icon theme, whose first look-up is slow: made
    // here rather than at start, and before anything can be typed.
    ebSearchInput->setClearButtonEnabled(true);
    // Restoring the minimised window shows the screen again (spontaneously): the
    // search, the unfolding and the opened readings stay.
    if (!event->spontaneous())
        FormShow();
}

bool TfrmDataView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ebSearchInput) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                btn3->click();
                ebSearchInput->selectAll();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonPress) {
            // After the press has placed the cursor.
            QTimer::singleShot(0, ebSearchInput, guarded([this] { ebSearchInput->selectAll(); }));
        }
        return false;
    }
    if (watched == tntstrngrd1) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                tntstrngrd1DblClick();
                return true;
            }
            // "+" unfolds the patient's older reading files, "-" folds them, as a
            // click on the marker does.
            if (key == Qt::Key_Plus || key == Qt::Key_Minus) {
                const std::optional<PatientEntry> entry = currentEntry();
                if (entry && entry->fileCount > 1 && entry->unfolded == (key == Qt::Key_Minus)) {
                    m_list.toggleFold(rowRef(m_currentRow));
                    btn3->click();
                }
                return true;
            }
        }
        return false;
    }
    if (watched == tntstrngrd1->viewport()) {
        // The viewport sees every kind of event; only the mouse ones are mouse events.
        const auto mouse = [event] { return static_cast<const QMouseEvent *>(event); };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_pressedOnGrid = mouse()->button() == Qt::LeftButton;
            break;
        case QEvent::MouseButtonDblClick: {
            m_skipRelease = true;
            m_pressedOnGrid = false;
            // The row under the pointer, whether or not a press selected it first.
            if (const int row = tntstrngrd1->rowAt(mouse()->position().toPoint().y()); row >= 0)
                selectRow(row);
            tntstrngrd1DblClick();
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (mouse()->button() == Qt::LeftButton && m_pressedOnGrid && !m_skipRelease)
                UserListClickAt(tntstrngrd1->viewport()->mapTo(this, mouse()->position().toPoint()));
            m_pressedOnGrid = false;
            m_skipRelease = false;
            break;
        default: break;
        }
    }
    return false;
}

} // namespace glucalog
