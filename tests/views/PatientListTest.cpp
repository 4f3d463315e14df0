/*
 * Checks the patient list against real folders on disk: how patients and their reading files are
 * found and ordered, what the grid rows say, how a patient unfolds, and what a deletion removes.
 * The tests on PatientListTest start from four patients with chosen file times and a list already
 * rebuilt; where a test then changes files and wants the list to see it, it calls rebuild again.
 * Rows are fetched from the list, and the RowRef of a row goes back into it for folding, looking
 * up or deleting. Deletions are judged by comparing snapshots of the directory, which also shows a
 * file removed in excess.
 */
#include "views/PatientList.h"

#include "store/Errors.h"
#include "store/TextTable.h"
#include "views/PatientListFixture.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace glucalog;
using glucalog::test::PatientListFixture;

namespace {

// Each identifier repeats a single digit, so a search such as "33-3" can hit one patient only.
const QString kAnna = QStringLiteral("1111-1111-1111-1111");
const QString kBert = QStringLiteral("2222-2222-2222-2222");
const QString kCarl = QStringLiteral("3333-3333-3333-3333");
const QString kDora = QStringLiteral("4444-4444-4444-4444");

QDate day(int y, int m, int d)
{
    return QDate(y, m, d);
}

// Four patients: Bert has the newest reading file, Anna three files, Carl none
// (his patient file is newer than Dora's files), Dora two old files.
class PatientListTest : public ::testing::Test, public PatientListFixture
{
protected:
    // The times that decide the order are 10 January 2010 for Bert, 20 May 2009 for Anna, 1 April
    // 2009 for Carl and 1 March 2008 for Dora. The other patient files are from the year 2000, too
    // old to matter.
    void SetUp() override
    {
        addPatient(kAnna, QStringLiteral("Anna"), false);
        annaMarch = addReadingFile(kAnna, QStringLiteral("Anna"), day(2009, 3, 1), day(2009, 3, 15), at(2009, 3, 20));
        // May is written before April, so the order of creation cannot pass for the order by time.
        annaMay = addReadingFile(kAnna, QStringLiteral("Anna"), day(2009, 5, 1), day(2009, 5, 15), at(2009, 5, 20));
        annaApril = addReadingFile(kAnna, QStringLiteral("Anna"), day(2009, 4, 1), day(2009, 4, 15), at(2009, 4, 20));
        addPatient(kBert, QStringLiteral("Bert"), true);
        bertFile = addReadingFile(kBert, QStringLiteral("Bert"), day(2009, 12, 1), day(2009, 12, 31), at(2010, 1, 10));
        // Carl has no reading file, so the time of his patient file has to be set: it is what
        // places him between Anna and Dora.
        carlRecord = addPatient(kCarl, QStringLiteral("Carl"), true, at(2009, 4, 1));
        addPatient(kDora, QStringLiteral("Dora"), false);
        addReadingFile(kDora, QStringLiteral("Dora"), day(2008, 1, 1), day(2008, 1, 31), at(2008, 2, 1));
        addReadingFile(kDora, QStringLiteral("Dora"), day(2008, 2, 1), day(2008, 2, 28), at(2008, 3, 1));
        list.rebuild(saveFolder());
    }

    QStringList shownIds(const QString &search = QString())
    {
        QStringList ids;
        for (const PatientListRow &row : list.rows(search, formats, texts))
            ids << row.cells[PatientColumn::Id];
        return ids;
    }

    // The row of the patient, in rows after no search.
    RowRef refOf(const QString &id)
    {
        // Looks the patient up in freshly fetched rows, because folding and deleting can change
        // them.
        for (const PatientListRow &row : list.rows(QString(), formats, texts)) {
            if (row.cells[PatientColumn::Id] == id)
                return row.ref();
        }
        // A missing row fails the test but does not stop it; the default RowRef returned next has
        // no entry in the list, so what follows does nothing.
        ADD_FAILURE() << "no row for " << id.toStdString();
        return {};
    }

    TextTable texts;
    // In the date format "mm" is the month, in the time format "MM" is the minutes: noon shows as
    // "12:00".
    PatientListFormats formats{QStringLiteral("yyyy-mm-dd"), QStringLiteral("HH:MM")};
    PatientList list;
    // Paths of the files SetUp wrote, for tests that rename, touch or delete one of them.
    QString annaMarch, annaApril, annaMay, bertFile, carlRecord;
};

} // namespace

TEST_F(PatientListTest, RebuildListsNewestActivityFirst)
{
    EXPECT_EQ(shownIds(), (QStringList{kBert, kAnna, kCarl, kDora}));

    const PatientEntry &anna = list.patients()[1];
    // The count covers the three files, while the path and the two dates below belong to the
    // newest one alone.
    EXPECT_EQ(anna.fileCount, 3);
    EXPECT_EQ(anna.readingFile, annaMay);
    EXPECT_EQ(anna.firstDate, *dt::encode(2009, 5, 1));
    EXPECT_EQ(anna.lastDate, *dt::encode(2009, 5, 15));
    EXPECT_EQ(anna.recordFile, patientFilePath(saveFolder(), kAnna));

    // Without reading files a patient sorts by its patient file.
    const PatientEntry &carl = list.patients()[2];
    EXPECT_EQ(carl.fileCount, 0);
    EXPECT_TRUE(carl.readingFile.isEmpty());
    // Hour 12, because the fixture's at() means noon unless told otherwise.
    EXPECT_EQ(carl.date, *dt::encode(2009, 4, 1, 12));
    for (const PatientEntry &p : list.patients())
        EXPECT_FALSE(p.unfolded);
}

TEST_F(PatientListTest, RowsCarryTheGridTextsAndHiddenColumns)
{
    const QList<PatientListRow> rows = list.rows(QString(), formats, texts);
    ASSERT_EQ(rows.size(), 4);
    // The sixth cell, the Kind column, holds the number of files on a patient row: 1 for Bert, 3
    // for Anna, 0 for Carl. The cell after it is the patient's position counted from 0, one less
    // than the number shown in the first cell.
    EXPECT_EQ(rows[0].cells, (QStringList{"1", kBert, "Bert", "Male", "2010-01-10 12:00", "1", "0",
                                          "2009-12-01 ~ 2009-12-31"}));
    EXPECT_EQ(rows[1].cells[PatientColumn::Gender], "Female");
    EXPECT_EQ(rows[1].cells[PatientColumn::Kind], "3");
    EXPECT_EQ(rows[2].cells, (QStringList{"3", kCarl, "Carl", "Male", "2009-04-01 12:00", "0", "2",
                                          "No data"}));
}

// `ids` lists the expected patients in the list's order, newest activity first, since a search
// filters but does not sort.
struct SearchCase
{
    const char *name;
    const char *search;
    QStringList ids;
};

// The fixture already derives from Test, so the parameter is added through WithParamInterface and
// not through TestWithParam, which would repeat that base.
class PatientSearch : public PatientListTest, public ::testing::WithParamInterface<SearchCase>
{
};

TEST_P(PatientSearch, MatchesIdentifierOrNameWithCaseAndRenumbers)
{
    const SearchCase &c = GetParam();
    const QList<PatientListRow> rows = list.rows(QString::fromUtf8(c.search), formats, texts);
    QStringList ids;
    for (int i = 0; i < rows.size(); ++i) {
        ids << rows[i].cells[PatientColumn::Id];
        // Numbers count the rows shown, not the places in the full list: a search for "Dora"
        // numbers her 1, although she is fourth.
        EXPECT_EQ(rows[i].cells[PatientColumn::Number], QString::number(i + 1));
    }
    EXPECT_EQ(ids, c.ids);
}

// A small "a" is in Anna, Carl and Dora but not in Bert. "anna" and "ANNA" find nothing, because
// the name is compared letter by letter with its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatientSearch,
    ::testing::Values(SearchCase{"Empty", "", {kBert, kAnna, kCarl, kDora}},
                      SearchCase{"PartOfIdentifier", "33-3", {kCarl}},
                      SearchCase{"Name", "Dora", {kDora}},
                      SearchCase{"LowerCaseLetterInNames", "a", {kAnna, kCarl, kDora}},
                      SearchCase{"LowerCaseDoesNotMatchUpperCase", "anna", {}},
                      SearchCase{"UpperCaseDoesNotMatchLowerCase", "ANNA", {}},
                      SearchCase{"DashInEveryIdentifier", "-", {kBert, kAnna, kCarl, kDora}}),
    [](const ::testing::TestParamInfo<SearchCase> &info) { return std::string(info.param.name); });

TEST_F(PatientListTest, UnfoldingShowsOlderFilesNewestFirstAndFoldsTheOthers)
{
    ASSERT_TRUE(list.toggleFold(refOf(kAnna)));
    QList<PatientListRow> rows = list.rows(QString(), formats, texts);
    // Four patients, the row for the whole history, and two older files; Anna's third file is
    // already on her own row.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows[1].cells[PatientColumn::Id], kAnna);
    // The newest file is on the patient row; below it all readings, then April
    // and March, unnumbered.
    EXPECT_EQ(rows[2].cells, (QStringList{"", "", "", "", "", "-2", "1", texts.text(TextLine::AllReadings)}));
    EXPECT_EQ(rows[3].cells, (QStringList{"", "", "", "", "2009-04-20 12:00", "-1", "1",
                                          "2009-04-01 ~ 2009-04-15"}));
    EXPECT_EQ(rows[4].cells[PatientColumn::Period], "2009-03-01 ~ 2009-03-15");
    // A file row leads to its own reading file but keeps the patient file of the patient it
    // belongs to.
    EXPECT_EQ(list.entry(rows[4].ref())->readingFile, annaMarch);
    EXPECT_EQ(list.entry(rows[4].ref())->recordFile, patientFilePath(saveFolder(), kAnna));
    // The three rows below Anna carry no number, so Carl, in the sixth row, is still number 3.
    EXPECT_EQ(rows[5].cells[PatientColumn::Number], "3");

    // The history row stands for Anna's folder: no file of its own, nothing to
    // fold or delete; no other row has a history folder.
    const std::optional<PatientEntry> history = list.entry(rows[2].ref());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->id, kAnna);
    EXPECT_EQ(history->recordFile, patientFilePath(saveFolder(), kAnna));
    EXPECT_FALSE(history->isPatient);
    EXPECT_TRUE(history->readingFile.isEmpty());
    EXPECT_EQ(list.historyFolder(rows[2].ref()), patientFolderPath(saveFolder(), kAnna, QStringLiteral("Anna")));
    EXPECT_TRUE(list.historyFolder(rows[1].ref()).isEmpty());
    EXPECT_TRUE(list.historyFolder(rows[3].ref()).isEmpty());
    EXPECT_FALSE(list.toggleFold(rows[2].ref()));
    EXPECT_EQ(list.deleteTarget(rows[2].ref()).kind, DeleteTarget::Kind::Nothing);
    EXPECT_EQ(list.deleteRow(rows[2].ref()), DeleteOutcome::Nothing);

    // Dora unfolds, Anna folds.
    ASSERT_TRUE(list.toggleFold(refOf(kDora)));
    rows = list.rows(QString(), formats, texts);
    // Four patients, one history row and the older of Dora's two files; Anna's three extra rows
    // are gone.
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[3].cells[PatientColumn::Id], kDora);
    EXPECT_EQ(rows[4].cells[PatientColumn::Kind], "-2");
    EXPECT_EQ(rows[5].cells[PatientColumn::Kind], "-1");
    EXPECT_FALSE(list.patients()[1].unfolded);

    // One file: nothing to unfold. A second click folds again.
    EXPECT_FALSE(list.toggleFold(refOf(kBert)));
    // Row 5 is one of Dora's files, and a file row cannot be unfolded. The refused call leaves the
    // state alone, so Dora is still open for the next one.
    EXPECT_FALSE(list.toggleFold(rows[5].ref()));
    ASSERT_TRUE(list.toggleFold(refOf(kDora)));
    EXPECT_EQ(list.rows(QString(), formats, texts).size(), 4);
}

TEST_F(PatientListTest, FileListingOrdersByModificationTimeAndIgnoresCase)
{
    // Renaming keeps the modification time, so the April file stays at 20 April under its new
    // name.
    const QString folder = patientFolderPath(saveFolder(), kAnna, QStringLiteral("Anna"));
    // Written as on Windows, with a name that holds no dates, and not a reading file at all.
    ASSERT_TRUE(QFile::rename(annaApril, folder + "/20090401_20090415.CSV"));
    // Empty files will do, because the listing goes by names and times and does not need any
    // content.
    writeFile(folder + "/old readings.csv", "");
    touch(folder + "/old readings.csv", at(2009, 4, 25));
    writeFile(folder + "/notes.txt", "");
    touch(annaMarch, at(2009, 6, 1)); // the oldest days, touched last

    // The entry passed in lends its identifier to the files found, which is why only that field is
    // set.
    PatientEntry anna;
    anna.id = kAnna;
    const QList<PatientEntry> files = listReadingFiles(anna, folder);
    QStringList names;
    for (const PatientEntry &f : files) {
        names << QFileInfo(f.readingFile).fileName();
        EXPECT_FALSE(f.isPatient);
        EXPECT_EQ(f.id, kAnna);
    }
    // By time: March, touched on 1 June, then May of 20 May, the undated file of 25 April and
    // April of 20 April. The days in the names play no part, and "notes.txt" is left out for its
    // suffix.
    EXPECT_EQ(names, (QStringList{"20090301_20090315.csv", "20090501_20090515.csv", "old readings.csv",
                                  "20090401_20090415.CSV"}));
    // A name without dates gives 0.0 for both days; the file is listed all the same.
    EXPECT_EQ(files[2].firstDate, 0.0);
    EXPECT_EQ(files[2].lastDate, 0.0);
    // No folder name and a folder that does not exist both give an empty list, not an error, as
    // for a patient who has no readings yet.
    EXPECT_TRUE(listReadingFiles(anna, QString()).isEmpty());
    EXPECT_TRUE(listReadingFiles(anna, dir.filePath("missing")).isEmpty());

    // Unfolded, the file without dates says so in its own words.
    list.rebuild(saveFolder());
    EXPECT_EQ(list.patients()[1].fileCount, 4);
    ASSERT_TRUE(list.toggleFold(refOf(kAnna)));
    const QList<PatientListRow> rows = list.rows(QString(), formats, texts);
    // Row 1 is Anna with the March file, row 2 her history and row 3 May, so row 4 is the file
    // without dates.
    EXPECT_EQ(rows[4].cells[PatientColumn::Period], "Non-Working Day");
}

TEST_F(PatientListTest, PatientFilesAreFoundWhateverTheCaseOfTheirExtension)
{
    // Renaming does not touch the modification time, so Carl keeps his third place.
    ASSERT_TRUE(QFile::rename(carlRecord, saveFolder() + "/UserList/" + kCarl + ".INF"));
    // It holds an identifier line, so its extension is what keeps it out of the list.
    writeFile(saveFolder() + "/UserList/readme.txt", "ID=9");
    list.rebuild(saveFolder());
    EXPECT_EQ(shownIds(), (QStringList{kBert, kAnna, kCarl, kDora}));
}

TEST(PatientListEmpty, NoPatientFilesOrNoSaveFolderGiveNoRows)
{
    PatientListFixture fixture;
    TextTable texts;
    PatientList list;
    // The fixture has made the save folder with an empty "UserList", so this is the case of no
    // patients; the empty name below is the case of no save folder.
    list.rebuild(fixture.saveFolder());
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.rows(QString(), {}, texts).isEmpty());
    list.rebuild(QString());
    EXPECT_TRUE(list.isEmpty());
}

// In `first` and `last` 0.0 stands for a day that could not be read.
struct NameDatesCase
{
    const char *name;
    const char *fileName;
    double first;
    double last;
};

class ReadingFileNameDates : public ::testing::TestWithParam<NameDatesCase>
{
};

TEST_P(ReadingFileNameDates, ReadBothDaysOrZero)
{
    const NameDatesCase &c = GetParam();
    const FileNameDates dates = readingFileNameDates(QString::fromUtf8(c.fileName));
    EXPECT_EQ(dates.first, c.first);
    EXPECT_EQ(dates.last, c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingFileNameDates,
    ::testing::Values(NameDatesCase{"Both", "20090301_20090315.csv", *dt::encode(2009, 3, 1), *dt::encode(2009, 3, 15)},
                      NameDatesCase{"UpperCaseExtension", "20090301_20090315.CSV", *dt::encode(2009, 3, 1), *dt::encode(2009, 3, 15)},
                      NameDatesCase{"SecondFileOfThePeriod", "20090301_20090315_2.csv", *dt::encode(2009, 3, 1),
                                    *dt::encode(2009, 3, 15)},
                      NameDatesCase{"NoSuchFirstDay", "20090231_20090315.csv", 0.0, *dt::encode(2009, 3, 15)},
                      NameDatesCase{"NoSuchLastMonth", "20090301_20091315.csv", *dt::encode(2009, 3, 1), 0.0},
                      NameDatesCase{"EmptySetName", "20090320_18991230.csv", *dt::encode(2009, 3, 20), 0.0},
                      NameDatesCase{"TooShort", "20090301.csv", *dt::encode(2009, 3, 1), 0.0},
                      NameDatesCase{"Letters", "2009o301_x.csv", 0.0, 0.0}),
    [](const ::testing::TestParamInfo<NameDatesCase> &info) { return std::string(info.param.name); });

TEST_F(PatientListTest, RowsThatPointNowhereHaveNoEntry)
{
    EXPECT_FALSE(list.entry(RowRef{}).has_value());
    // The four patients have the positions 0 to 3, so 4 is one past the end.
    EXPECT_FALSE(list.entry(RowRef{0, 4}).has_value());
    EXPECT_FALSE(list.entry(RowRef{RowRef::File, 0}).has_value()); // nobody unfolded
    EXPECT_FALSE(list.toggleFold(RowRef{3, 17}));
    // Deleting through such a reference reports Nothing and does not throw, unlike the refused
    // deletions further down.
    EXPECT_EQ(list.deleteRow(RowRef{}), DeleteOutcome::Nothing);
}

struct ColourCase
{
    const char *name;
    bool isPatient;
    bool unfolded;
    bool selected;
    Rgb background;
    Rgb text;
};

class PatientCellColour : public ::testing::TestWithParam<ColourCase>
{
};

TEST_P(PatientCellColour, ByRowKindAndSelection)
{
    const ColourCase &c = GetParam();
    // Only these two flags are set, so the colours can depend on nothing else but them and the
    // selection.
    PatientEntry e;
    e.isPatient = c.isPatient;
    e.unfolded = c.unfolded;
    const PatientCellColours colours = patientCellColours(e, c.selected);
    EXPECT_EQ(colours.background, c.background);
    EXPECT_EQ(colours.text, c.text);
}

// Selection wins over the other two flags and is the one case with white text. An unfolded patient
// has the same background as the file rows, so the opened block looks like one piece.
INSTANTIATE_TEST_SUITE_P(
    Cases, PatientCellColour,
    ::testing::Values(ColourCase{"Patient", true, false, false, rgb(255, 255, 255), rgb(0, 0, 0)},
                      ColourCase{"UnfoldedPatient", true, true, false, rgb(208, 230, 251), rgb(0, 0, 0)},
                      ColourCase{"ReadingFile", false, false, false, rgb(208, 230, 251), rgb(0, 0, 0)},
                      ColourCase{"SelectedPatient", true, false, true, rgb(101, 172, 238), rgb(255, 255, 255)},
                      ColourCase{"SelectedUnfolded", true, true, true, rgb(101, 172, 238), rgb(255, 255, 255)},
                      ColourCase{"SelectedFile", false, false, true, rgb(101, 172, 238), rgb(255, 255, 255)}),
    [](const ::testing::TestParamInfo<ColourCase> &info) { return std::string(info.param.name); });

// ---- Deleting ----

TEST_F(PatientListTest, DeletingAPatientRowWithSeveralFilesRemovesOnlyTheNewest)
{
    // The expected state is this snapshot less one entry, so the patient file, the folder and the
    // two other files are checked as well.
    const auto before = snapshot();
    ASSERT_EQ(list.deleteRow(refOf(kAnna)), DeleteOutcome::Deleted);
    auto expected = before;
    expected.erase(key(annaMay));
    EXPECT_EQ(snapshot(), expected);

    list.rebuild(saveFolder());
    // Anna keeps her second place: her newest file is now April's, of 20 April 2009, still later
    // than Carl's 1 April.
    EXPECT_EQ(list.patients()[1].id, kAnna);
    EXPECT_EQ(list.patients()[1].fileCount, 2);
    EXPECT_EQ(list.patients()[1].readingFile, annaApril);
}

TEST_F(PatientListTest, DeletingAFileRowRemovesThatFile)
{
    ASSERT_TRUE(list.toggleFold(refOf(kAnna)));
    const QList<PatientListRow> rows = list.rows(QString(), formats, texts);
    // Rows 2 and 3 are the history and April. This stops the test if the layout changes, before it
    // could delete another file.
    ASSERT_EQ(list.entry(rows[4].ref())->readingFile, annaMarch);
    const auto before = snapshot();
    ASSERT_EQ(list.deleteRow(rows[4].ref()), DeleteOutcome::Deleted);
    auto expected = before;
    expected.erase(key(annaMarch));
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(PatientListTest, DeletingAPatientWithOneFileOrNoneRemovesFolderAndPatientFileOnly)
{
    const QString bertFolder = patientFolderPath(saveFolder(), kBert, QStringLiteral("Bert"));
    // Built before anything is deleted, by taking out what belongs to Bert and to Carl's patient
    // file.
    auto expected = snapshot();
    for (auto it = expected.begin(); it != expected.end();) {
        const QString path = dir.filePath(QString::fromStdString(it->first));
        // The prefix covers the folder's own entry, whose key ends in "/", as well as the files in
        // it.
        const bool goes = path.startsWith(bertFolder) || path == patientFilePath(saveFolder(), kBert)
                          || path == carlRecord;
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        it = goes ? expected.erase(it) : std::next(it);
    }
    const DeleteTarget target = list.deleteTarget(refOf(kBert));
    // With a single file the target is the whole folder; for Anna, who has several, just the
    // newest file was removed.
    EXPECT_EQ(target.kind, DeleteTarget::Kind::PatientFolder);
    EXPECT_EQ(target.path, bertFolder);
    EXPECT_EQ(list.deleteRow(refOf(kBert)), DeleteOutcome::Deleted);
    // Carl has no folder at all: his patient file goes.
    EXPECT_EQ(list.deleteRow(refOf(kCarl)), DeleteOutcome::Deleted);
    EXPECT_EQ(snapshot(), expected);
}

TEST_F(PatientListTest, AFolderThatCannotBeEmptiedKeepsThePatientFile)
{
    const QString bertFolder = patientFolderPath(saveFolder(), kBert, QStringLiteral("Bert"));
    // The deletion removes files but does not go into subfolders, so this one keeps the folder
    // from being emptied.
    ASSERT_TRUE(QDir().mkdir(bertFolder + "/charts"));
    EXPECT_EQ(list.deleteRow(refOf(kBert)), DeleteOutcome::Failed);
    EXPECT_FALSE(QFile::exists(bertFile)); // removed before the failure, and stays removed
    EXPECT_TRUE(QFileInfo(bertFolder).isDir());
    // The patient file goes last. As long as it is there the patient stays in the list, and the
    // deletion can be tried again.
    EXPECT_TRUE(QFile::exists(patientFilePath(saveFolder(), kBert)));
}

TEST_F(PatientListTest, IdentifiersFromFilesNeverLeadTheDeletionOutOfTheSaveFolder)
{
    // A patient file whose identifier climbs out of the save folder, next to a
    // folder of that very name outside it.
    UserRecord evil;
    evil.id = QStringLiteral("../victim");
    evil.name = QStringLiteral("x");
    // The identifier comes from the content of the file and not from its name, so a harmless file
    // name can carry one with path parts.
    const QString evilRecord = saveFolder() + "/UserList/evil.Inf";
    ASSERT_TRUE(writePatient(evil, evilRecord, false));
    // The latest time of all puts this patient first, at position 0.
    touch(evilRecord, at(2011, 1, 1));
    // The folder name joins identifier and name with "_", so from the save folder "../victim_x" is
    // exactly this folder.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("victim_x")));
    writeFile(dir.filePath("victim_x/20090301_20090315.csv"), "not the program's");

    const auto before = snapshot();
    list.rebuild(saveFolder());
    ASSERT_EQ(list.patients()[0].id, evil.id);
    EXPECT_EQ(list.patients()[0].fileCount, 0); // not even listed
    // No files and position 0, as asserted just above. A refusal is an exception here, so the
    // caller cannot mistake it for a row with nothing to delete.
    EXPECT_THROW(list.deleteRow(RowRef{0, 0}), GlucalogError);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PatientListTest, ALinkedPatientFolderIsNotFollowed)
{
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeFile(elsewhere + "/20090301_20090315.csv", "someone else's");
    addPatient(QStringLiteral("5555-5555-5555-5555"), QStringLiteral("Link"), true, at(2011, 1, 1));
    // The link has the name of the patient's folder, so the path looks right and only its target
    // lies elsewhere.
    ASSERT_TRUE(QFile::link(elsewhere, patientFolderPath(saveFolder(), "5555-5555-5555-5555", "Link")));
    list.rebuild(saveFolder());
    // The file is counted, so listing does read through the link; it is the deletion that refuses.
    ASSERT_EQ(list.patients()[0].fileCount, 1);
    const auto before = snapshot();
    EXPECT_THROW(list.deleteRow(RowRef{1, 0}), GlucalogError);
    EXPECT_EQ(snapshot(), before);
}

// What is put beside the two plain files; Nothing is the case in which the folder can go.
enum class Keep { Nothing, HiddenFile, ReadOnlyFile, SubFolder };

struct FolderCase
{
    const char *name;
    Keep keep; // beside two plain files; must survive, and so must the folder
};

class DeleteAllFiles : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(DeleteAllFiles, RemovesPlainFilesAndThenTheFolder)
{
    const FolderCase &c = GetParam();
    QTemporaryDir dir;
    const QString folder = dir.filePath("0000-0000-0000-0001_Eve");
    ASSERT_TRUE(QDir().mkpath(folder));
    PatientListFixture::writeFile(folder + "/20090301_20090315.csv", "x");
    PatientListFixture::writeFile(folder + "/pat.Inf", "x");
    QString kept;
    switch (c.keep) {
    case Keep::Nothing: break;
    case Keep::HiddenFile:
        // A leading dot makes a file hidden on Unix.
        kept = folder + "/.hidden";
        PatientListFixture::writeFile(kept, "x");
        break;
    case Keep::ReadOnlyFile:
        kept = folder + "/20090401_20090415.csv";
        PatientListFixture::writeFile(kept, "x");
        // On Unix a read-only file can be removed as long as its folder is writable, so there the
        // file survives only if the function looks at the permissions itself.
        ASSERT_TRUE(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::ReadUser));
        break;
    case Keep::SubFolder:
        kept = folder + "/charts";
        ASSERT_TRUE(QDir().mkdir(kept));
        break;
    }
    const bool stays = c.keep != Keep::Nothing;
    // The result is true only when the folder itself is gone.
    EXPECT_EQ(deleteAllFileAndDirectory(folder), !stays);
    // The plain files go in each case, also when the folder stays: the deletion is not all or
    // nothing and does not put anything back.
    EXPECT_FALSE(QFile::exists(folder + "/20090301_20090315.csv"));
    EXPECT_FALSE(QFile::exists(folder + "/pat.Inf"));
    EXPECT_EQ(QFileInfo(folder).isDir(), stays);
    if (stays) {
        EXPECT_TRUE(QFileInfo::exists(kept));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteAllFiles,
    ::testing::Values(FolderCase{"PlainFilesOnly", Keep::Nothing},
                      FolderCase{"HiddenFileStays", Keep::HiddenFile},
                      FolderCase{"ReadOnlyFileStays", Keep::ReadOnlyFile},
                      FolderCase{"SubFolderStays", Keep::SubFolder}),
    [](const ::testing::TestParamInfo<FolderCase> &info) { return std::string(info.param.name); });

TEST(DeleteAllFilesMissing, AFolderThatIsNotThereCountsAsDeleted)
{
    QTemporaryDir dir;
    // The goal, no folder there, is already met, so this is a success and a repeated deletion does
    // not fail.
    EXPECT_TRUE(deleteAllFileAndDirectory(dir.filePath("gone")));
    // An empty path is refused, because QDir takes it for the current directory.
    EXPECT_FALSE(deleteAllFileAndDirectory(QString()));
}

TEST(ReportedFilesTest, AFileIsToldOnceUntilItChanges)
{
    PatientListFixture disk;
    const QString damaged = disk.dir.filePath(QStringLiteral("a.csv"));
    const QString other = disk.dir.filePath(QStringLiteral("b.csv"));
    PatientListFixture::writeFile(damaged, "not a reading\r\n");
    PatientListFixture::writeFile(other, "not a reading\r\n");
    // A fixed time, so the later steps can change time and content separately.
    PatientListFixture::touch(damaged, PatientListFixture::at(2009, 1, 1));

    ReportedFiles reported;
    EXPECT_TRUE(reported.firstReport(damaged));
    EXPECT_FALSE(reported.firstReport(damaged));
    EXPECT_TRUE(reported.firstReport(other)); // each file on its own
    // Reporting another file in between must not make this one new again, so remembering just the
    // last file would not do.
    EXPECT_FALSE(reported.firstReport(damaged));

    // A new modification time, same content: changed.
    PatientListFixture::touch(damaged, PatientListFixture::at(2009, 1, 2));
    EXPECT_TRUE(reported.firstReport(damaged));
    EXPECT_FALSE(reported.firstReport(damaged));

    // Another content under the same time: changed too.
    PatientListFixture::writeFile(damaged, "still not a reading\r\n");
    // Writing changed the time, so it is set back to the value already reported. What differs now
    // is the content, which is also longer than before.
    PatientListFixture::touch(damaged, PatientListFixture::at(2009, 1, 2));
    EXPECT_TRUE(reported.firstReport(damaged));

    // Gone is a change as well, told once.
    ASSERT_TRUE(QFile::remove(damaged));
    // A missing file counts as a state of its own: it differs from the last report once and then
    // equals it.
    EXPECT_TRUE(reported.firstReport(damaged));
    EXPECT_FALSE(reported.firstReport(damaged));
}

struct RecordCase
{
    const char *name;
    const char *content;
};

class ListedPatientFields : public ::testing::TestWithParam<RecordCase>
{
};

// The list reads only identifier, name and gender; they must come out as the
// patient loader reads them, defaults included. A file without an identifier
// names no patient: it is left out, and told.
TEST_P(ListedPatientFields, AreThoseThePatientLoaderReads)
{
    PatientListFixture fixture;
    const QString path = fixture.saveFolder() + QStringLiteral("/UserList/p.Inf");
    // The content is written as raw bytes and not through writePatient, so odd spacing, quotes and
    // line ends reach both readers unchanged.
    PatientListFixture::writeFile(path, GetParam().content);
    UserRecord loaded;
    // The loader's result is the measure for the list, so the cases need no expected values of
    // their own.
    ASSERT_TRUE(readPatient(loaded, path, false));

    PatientList list;
    list.rebuild(fixture.saveFolder());
    if (loaded.id.isEmpty()) {
        EXPECT_TRUE(list.patients().isEmpty());
        // A refused file is reported by its full path, so the user can be told which one it is.
        EXPECT_EQ(list.refusedFiles(), QStringList{path});
        return;
    }
    EXPECT_TRUE(list.refusedFiles().isEmpty());
    ASSERT_EQ(list.patients().size(), 1);
    const PatientEntry &entry = list.patients().first();
    EXPECT_EQ(entry.id, loaded.id);
    EXPECT_EQ(entry.name, loaded.name);
    EXPECT_EQ(entry.male, loaded.gender);
}

// Some cases have no identifier under "[Patient Info]" and test the refusal; an identifier in
// another section belongs there too. The others vary the case of section and keys, blanks around
// the equals sign, quotes, a repeated key and the line ends.
INSTANTIATE_TEST_SUITE_P(
    Records, ListedPatientFields,
    ::testing::Values(
        RecordCase{"Empty", ""},
        RecordCase{"SectionWithoutKeys", "[Patient Info]\r\n"},
        RecordCase{"Complete", "[Patient Info]\r\nID=1234-5678-9012-3456\r\nName=Ann Lee\r\nSEX=0\r\n"},
        RecordCase{"OtherCaseAndBlanks", "[patient info]\r\n  id = 1-2-3-4 \r\nNAME=Bo\r\nsex=1\r\n"},
        RecordCase{"GenderNotANumber", "[Patient Info]\r\nName=Cy\r\nSEX=female\r\n"},
        RecordCase{"KeysInAnotherSection", "[Working Time]\r\nID=9\r\nName=Di\r\nSEX=0\r\n"},
        RecordCase{"QuotedAndRepeated", "[Patient Info]\r\nName=\"Ed\"\r\nName=Fy\r\nID=7\r\n"},
        RecordCase{"UnixLineEnds", "[Patient Info]\nID=5\nName=Gu\nSEX=0\n"}),
    [](const ::testing::TestParamInfo<RecordCase> &info) { return std::string(info.param.name); });

// The folder listing reads the directory itself; it must list what QDir lists
// (files, hidden ones, links to files, any case of the suffix; no folders) with
// the times QFileInfo gives.
TEST(PatientListFolders, ListLikeQDirWithTheModificationTimesOfQFileInfo)
{
    PatientListFixture fixture;
    const QString folder = patientFolderPath(fixture.saveFolder(), kAnna, QStringLiteral("Anna"));
    // A folder with the suffix of a reading file: the suffix alone must not get it listed.
    ASSERT_TRUE(QDir().mkpath(folder + "/folder.csv"));
    for (const char *name : {"a.csv", "B.CSV", ".hidden.csv", "notes.txt", "pat.Inf"})
        PatientListFixture::writeFile(folder + "/" + name, "x");
    // The milliseconds show whether the listing keeps fractions of a second as QFileInfo does. The
    // month matters too: with the January time below, a conversion with one fixed offset would be
    // an hour off for one of them wherever clocks change.
    PatientListFixture::touch(folder + "/a.csv", QDateTime(QDate(2009, 7, 1), QTime(23, 59, 58, 789)));
    PatientListFixture::touch(folder + "/B.CSV", PatientListFixture::at(2009, 1, 15, 3)); // winter time
    // The link to a file is listed under its own name; the next one leads to a folder and must be
    // left out.
    ASSERT_TRUE(QFile::link(folder + "/a.csv", folder + "/link.csv"));
    ASSERT_TRUE(QFile::link(folder + "/folder.csv", folder + "/folderlink.csv"));

    std::map<QString, DateTime> expected;
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!info.fileName().endsWith(".csv", Qt::CaseInsensitive))
            continue;
        // Stored dates are local time, so the expected value is built from local parts.
        const QDateTime t = info.lastModified().toLocalTime();
        expected[info.fileName()] = *dt::encode(t.date().year(), t.date().month(), t.date().day(),
                                                t.time().hour(), t.time().minute(), t.time().second(),
                                                t.time().msec());
    }
    // Makes sure the comparison below is not one of two empty maps.
    ASSERT_EQ(expected.size(), 4u); // a, B, .hidden and the link to a

    PatientEntry anna;
    std::map<QString, DateTime> listed;
    for (const PatientEntry &file : listReadingFiles(anna, folder))
        listed[QFileInfo(file.readingFile).fileName()] = file.date;
    // The times are compared exactly, down to the millisecond, and a name too many or too few
    // fails as well.
    EXPECT_EQ(listed, expected);
    // The 789 milliseconds are cut off in the text; rounding would show 23:59:59.
    EXPECT_EQ(dt::format(listed["a.csv"], "yyyy-mm-dd hh:nn:ss"), "2009-07-01 23:59:58");
}

// A rename killed after moving the folder and before the list's file named the
// new folder: the list moves it back, unless more than one folder could be it.
TEST_F(PatientListTest, AFolderMovedByARenameCutShortIsMovedBack)
{
    const QString anna = patientFolderPath(saveFolder(), kAnna, QStringLiteral("Anna"));
    UserRecord copy;
    copy.id = kAnna;
    copy.name = QStringLiteral("Anna");
    // The copy inside the folder names its owner. It is written before the rename so that it moves
    // along, as in a real rename cut short.
    ASSERT_TRUE(writePatient(copy, patientCopyPath(anna), false));
    const QString moved = patientFolderPath(saveFolder(), kAnna, QStringLiteral("Annie"));
    // The file in "UserList" still says Anna, so the list looks for a folder that is no longer
    // there.
    ASSERT_TRUE(QDir().rename(anna, moved));
    // Not hers: the copy inside names another patient.
    const QString other = patientFolderPath(saveFolder(), kAnna, QStringLiteral("Zed"));
    // The folder's name begins with Anna's identifier, so only the copy inside shows that it is
    // not a candidate.
    ASSERT_TRUE(QDir().mkpath(other));
    copy.id = kBert;
    ASSERT_TRUE(writePatient(copy, patientCopyPath(other), false));

    // Gives -1 when Anna is not listed, to tell that from being listed with no files.
    const auto annasFiles = [this] {
        for (const PatientEntry &p : list.patients()) {
            if (p.id == kAnna)
                return p.fileCount;
        }
        return -1;
    };
    list.rebuild(saveFolder());
    // Three files in the same rebuild: the folder is moved back before the readings are counted.
    EXPECT_EQ(annasFiles(), 3);
    EXPECT_TRUE(QFileInfo(anna).isDir());
    EXPECT_FALSE(QFileInfo::exists(moved));

    // Two candidates: nothing tells which one, so nothing moves.
    ASSERT_TRUE(QDir().rename(anna, moved));
    // A second folder with her identifier, and with a copy that names her, now competes with the
    // moved one.
    ASSERT_TRUE(QDir().mkpath(anna + QStringLiteral("na")));
    copy.id = kAnna;
    ASSERT_TRUE(writePatient(copy, patientCopyPath(anna + QStringLiteral("na")), false));
    list.rebuild(saveFolder());
    // Anna stays in the list but without readings, because the folder her patient file points to
    // does not exist.
    EXPECT_EQ(annasFiles(), 0);
    EXPECT_TRUE(QFileInfo(moved).isDir());
}
