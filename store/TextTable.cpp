/*
 * Holds the program's numbered texts and swaps the whole set when another language is loaded. A
 * language number becomes a name, the name a path, the path bytes, and the decoded lines replace
 * the list that lookups read. Lookups never fail: a missing or blank line gets an English text if
 * its number lies in one of two fallback ranges, otherwise it stays empty. Listeners are told only
 * after the new list is in place.
 */
#include "store/TextTable.h"

#include "store/Errors.h"
#include "store/InputFile.h"
#include "store/Paths.h"
#include "store/TextCodec.h"

#include <QFile>

#include <iterator>

namespace glucalog {

namespace {

// The program's own English texts, kept as they are shown: entry 12 has its
// trailing space and the misspellings stay, so the built-in table and
// English.lng always read the same.
const char *const kBuiltIn[TextLine::BuiltInCount] = {
    "12h(AM/PM)", "2 Months", "2 Weeks", "24 hour", // 0
    "24h", "3 Months", "3 Weeks", "6 Months", // 4
    "A Year", "After Breakfast", "After Dinner", "After Lunch", // 8
    "All ", "Auto Printing", "Back", "Before Breakfast", // 12
    "Before Dinner", "Before Lunch", "Before/After", "Birth Date", // 16
    "BLOOD GLUCOSE MONITORING SYSTEM", "BLOOD GLUCOSE REPORT", "Comment", "Comments", // 20
    "Connecting", "Data analysis", "Data Period", "DATA VIEW", // 24
    "DATE", "Date Format", "dd-mm-Year", "Defualt", // 28
    "Defualt Unit", "Defulat Display", "Defulat Printer", "Delete", // 32
    "Delete current user data?", "Deviation", "Disconnecting", "Display", // 36
    "Display Unit", "Dot", "DOWNLOAD", "Download Date", // 40
    "E-mail", "English", "EXIT", "Female", // 44
    "File Saved", "Folder Path", "French", "Fri", // 48
    "From", "FTP server", "FTP Setting", "FTP setting is invalid", // 52
    "Gender", "German", "GLUCOSE", "Graph", // 56
    "Host", "Hyperglycemia", "Hypo", "ID", // 60
    "ID Update complete.", "Identify", "Identify Code", "Italy", // 64
    "Language", "Last Month", "Logbook", "Lower", // 68
    "Mail Setting", "Male", "Max", "Message", // 72
    "Meter Model", "Meter Model Name", "Min", "mm-dd-Year", // 76
    "Mon", "Name", "Name/Birthday", "New User", // 80
    "Night", "No", "No data", "NO.", // 84
    "Non-Working Day", "Note", "OFF", "OK", // 88
    "ON", "Page Layout", "Pages", "Password", // 92
    "Period", "Pie (Pie chart)", "Poland", "Portuguese", // 96
    "Print", "Range", "Ready", "REPORT", // 100
    "Sat", "Save", "Save Folder", "Saved", // 104
    "Orvex Diabetes Management Software v1.0", "SEARCH", "Searching", "Select period range", // 108
    "Select the date interval", "Send", "SETTING", "SMTP Setting", // 112
    "Subject", "Sun", "System", "Target", // 116
    "Target Lower", "Target Range", "Target range", "Target Upper", // 120
    "The user setting is updated.", "The user setting is updated. Data saved.", "Thu", "TIME", // 124
    "Time Format", "To", "Today", "Transfer", // 128
    "Tue", "Upper", "User Information", "Warning Limits", // 132
    "Wed", "Week", "Working Day", "Year-dd-mm", // 136
    "Year-mm-dd", "Yes", // 140
};

// English for the report's lines TextLine::PatientOnPage to PlotOuterBand, for a
// language file made before they existed.
const char *const kOwnEnglish[] = {
    "Patient", "Page %1 / %2", "24 hours", "Week", "Period", // 231
    "Working days", "Non-working days", "All days", // 236
    "Above Target", "Below Target", "Within Target", "Hypoglycemia", // 239
    "Readings around meals (ADA targets)", "Breakfast", "Lunch", "Dinner", // 243
    "in %1", "below %1", "pale band: 10-90 %, where an hour holds 30 readings", // 247
};
// Lookups index this array by line number minus PatientOnPage, so its entries must cover the range
// without a gap: 231 + 19 entries = 250, one past PlotOuterBand.
static_assert(TextLine::PatientOnPage + int(std::size(kOwnEnglish)) == TextLine::PlotOuterBand + 1);

// English for the warnings about unreadable settings and patient files: they
// must be read even when the language file is what cannot be found.
const char *const kWarningEnglish[] = {
    "%1. The program uses its default settings and saves no downloaded readings until the file can be read.",
    ("%1. No readings are saved while the settings cannot be read: the patient and the save folder they "
     "belong to are not known."),
    "The file \"%1\" is not a patient file: it has no [Patient Info] section with an identifier.",
};
// The same tie for the warnings: 266 + 3 entries = 269, one past NotAPatientFile.
static_assert(TextLine::SettingsFileUnreadable + int(std::size(kWarningEnglish)) == TextLine::NotAPatientFile + 1);

} // namespace

QString languageName(int languageNumber)
{
    // The position is the language number and the text is part of a file name, so neither the
    // order nor the spelling can change alone.
    static const char *const names[] = {
        "English", "French", "German", "Italian", "Korean", "Polish",
        "Portuguese", "Spanish", "Netherlandish", "Czech", "Thai",
    };
    // Valid numbers are 0 to 10; -1 or 11 gives English instead of reading outside the array.
    if (languageNumber < 0 || languageNumber >= static_cast<int>(std::size(names)))
        return QStringLiteral("English");
    return QString::fromLatin1(names[languageNumber]);
}

TextTable::TextTable(QObject *parent)
    : QObject(parent), m_lines(builtInLines())
{
}

QStringList TextTable::builtInLines()
{
    QStringList lines;
    lines.reserve(TextLine::BuiltInCount);
    // An entry's position becomes its line number, so inserting a text in the middle would shift
    // each one after it.
    for (const char *text : kBuiltIn)
        lines.append(QString::fromLatin1(text));
    return lines;
}

QString TextTable::text(int n) const
{
    return text(m_lines, n);
}

QString TextTable::text(const QStringList &lines, int n)
{
    // The bounds check comes first because at() must not be called with an index outside the list.
    const QString line = n >= 0 && n < lines.size() ? lines.at(n) : QString();
    if (line.isEmpty() && n >= TextLine::PatientOnPage && n <= TextLine::PlotOuterBand)
        return QString::fromUtf8(kOwnEnglish[n - TextLine::PatientOnPage]);
    if (line.isEmpty() && n >= TextLine::SettingsFileUnreadable && n <= TextLine::NotAPatientFile)
        return QString::fromUtf8(kWarningEnglish[n - TextLine::SettingsFileUnreadable]);
    // Outside both ranges an absent line stays empty: with only the built-in lines loaded, 250
    // gives no text.
    return line;
}

void TextTable::loadFile(const QString &path)
{
    // The read finishes before loadBytes touches the entries, so an exception here leaves the old
    // language in place and sends no signal.
    loadBytes(readInputFile(path, kLanguageFileCap, QStringLiteral("the language file")));
}

void TextTable::loadBytes(const QByteArray &bytes)
{
    // Nothing is merged with the previous entries: after a file of 100 lines, entry 120 is empty
    // even though the built-in table has one.
    m_lines = splitLines(decodeText(bytes));
    // Must follow the assignment, since directly connected slots run inside this call and would
    // otherwise read the old texts.
    emit changed();
}

void TextTable::loadLanguage(const AppPaths &paths, int languageNumber)
{
    // An unknown number loads the English file; a failed read passes its exception on to the
    // caller.
    loadFile(paths.languageFile(languageName(languageNumber)));
}

} // namespace glucalog
