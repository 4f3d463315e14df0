// glucalog-cli patients: the patient list as its screen shows it after a fresh
// look at the disk, everyone folded, the search applied.

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "views/PatientList.h"

#include <QFileInfo>

namespace glucalog::cli {

namespace {

// Returns finished JSON for addRaw: the bare word null for an empty text, otherwise the text
// quoted by jsonString.
QString nullOr(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("null") : jsonString(text);
}

// A date of 0.0 stands for no date and becomes null instead of being printed as a day.
QString dayOrNull(DateTime value)
{
    return value == 0.0 ? QStringLiteral("null") : jsonString(dt::format(value, QStringLiteral("yyyy-mm-dd")));
}

} // namespace

int runPatients(Context &ctx, const QStringList &args)
{
    bool json = false;
    QString search;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--search")) {
            // The next argument is taken as the search text whatever it looks like, so "--search
            // --json" searches for "--json" and leaves the output as text. If --search is
            // repeated, the last one counts.
            if (i + 1 >= args.size())
                return usageError("patients", QStringLiteral("--search needs a text"));
            search = args.at(++i);
        } else {
            return usageError("patients", QStringLiteral("unknown argument ") + arg);
        }
    }
    loadSettingsAndTexts(ctx);

    // The screen lists nobody for a save folder that is not there, and says nothing;
    // a script is told on stderr, the list stays empty.
    const QString &saveFolder = ctx.settings.saveFolder;
    if (!QFileInfo(saveFolder).isDir())
        err() << "warning: the save folder \"" << saveFolder << "\" does not exist" << Qt::endl;

    PatientList list;
    // rebuild reads the folder and has to come before refusedFiles and rows, which report on what
    // it found. Refused files are warnings on stderr; the list is printed all the same.
    list.rebuild(saveFolder);
    for (const QString &file : list.refusedFiles())
        err() << "warning: " << patientFileRefusal(file, ctx.texts.text(TextLine::NotAPatientFile)) << Qt::endl;
    // The patterns from the settings shape the cells of the text form; the JSON dates below have a
    // fixed form.
    const PatientListFormats formats{ctx.settings.datePattern(), ctx.settings.timePattern()};
    const QList<PatientListRow> rows = list.rows(search, formats, ctx.texts);

    if (json) {
        QStringList items;
        for (const PatientListRow &row : rows) {
            // A row carries display text, so the raw values come from its entry. A row without an
            // entry is left out of the JSON, though the text form prints it.
            const std::optional<PatientEntry> e = list.entry(row.ref());
            if (!e)
                continue;
            // Apart from the number, the values come from the entry and do not change with the
            // user's date settings or language. In the date pattern mm is the month and MM the
            // minutes.
            items << JsonObject()
                         .add(QStringLiteral("number"), row.cells[PatientColumn::Number].toInt())
                         .add(QStringLiteral("id"), e->id)
                         .add(QStringLiteral("name"), e->name)
                         .add(QStringLiteral("gender"), e->male ? "male" : "female")
                         .add(QStringLiteral("date"), dt::format(e->date, QStringLiteral("yyyy-mm-dd HH:MM")))
                         .addRaw(QStringLiteral("first"), dayOrNull(e->firstDate))
                         .addRaw(QStringLiteral("last"), dayOrNull(e->lastDate))
                         .addRaw(QStringLiteral("reading_file"), nullOr(e->readingFile))
                         .add(QStringLiteral("file_count"), e->fileCount)
                         .toString();
        }
        out() << QLatin1Char('[') << items.join(QLatin1Char(',')) << QLatin1Char(']') << Qt::endl;
        return 0;
    }

    // The order here is the order of the tab-separated columns, which are printed without a
    // heading.
    constexpr int kShown[] = {PatientColumn::Number, PatientColumn::Id,   PatientColumn::Name,
                              PatientColumn::Gender, PatientColumn::Date, PatientColumn::Period};
    for (const PatientListRow &row : rows) {
        QStringList fields;
        for (const int column : kShown)
            fields << row.cells[column];
        out() << fields.join(QLatin1Char('\t')) << '\n';
    }
    out().flush();
    return 0;
}

} // namespace glucalog::cli
