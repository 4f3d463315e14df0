// glucalog-cli: the command-line front end over the program's core, for people
// and scripts. It reads the settings beside itself (or in --home) and changes
// nothing unless a command says so.

#include "cli/JsonWriter.h"
#include "store/Errors.h"
#include "store/PasswordVault.h"
#include "store/Paths.h"
#include "store/ReadingFile.h"
#include "store/Settings.h"
#include "store/TextTable.h"
#include "views/LogbookRows.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QVariant>

#include <cstdio>

using namespace glucalog;
using glucalog::cli::JsonObject;

namespace {

const char *const kUsage =
    "Usage: glucalog-cli [--home DIR] COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  readings FILE [--json]   print the readings of a reading file as the logbook\n"
    "                           shows them (current date, time and unit settings)\n"
    "  settings [--json]        print the settings as the program reads them\n"
    "                           (the FTP password is never printed)\n"
    "\n"
    "Options:\n"
    "  --home DIR   use DIR as the program's folder: settings, default.Ini,\n"
    "               language files and the default data folders\n"
    "  --json       machine-readable output\n"
    "  --help       show this text\n";

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

struct Context
{
    AppPaths paths;
    KeychainBackend backend;
    PasswordVault vault{backend};
    SettingManager settings;
    TextTable texts;
};

void loadSettingsAndTexts(Context &ctx)
{
    readSettings(ctx.settings, ctx.paths, ctx.vault);
    try {
        ctx.texts.loadLanguage(ctx.paths, ctx.settings.language);
    } catch (const GlucalogError &e) {
        err() << "warning: " << e.message() << Qt::endl;
    }
}

QString fileDateTime(DateTime value)
{
    return dt::format(value, QStringLiteral("yyyy-mm-dd HH:MM"));
}

int runReadings(Context &ctx, const QStringList &args)
{
    const bool json = args.contains(QStringLiteral("--json"));
    QStringList files = args;
    files.removeAll(QStringLiteral("--json"));
    if (files.size() != 1) {
        err() << "readings: give exactly one reading file\n\n" << kUsage;
        return 2;
    }
    loadSettingsAndTexts(ctx);

    // The set is large; keep it off the stack.
    auto set = std::make_unique<ReadingSet>();
    const ReadingFileLoad load = readReadingFile(*set, files.first());
    if (load.linesNotLoaded > 0)
        err() << "warning: " << linesNotLoadedMessage(load) << Qt::endl;

    if (json) {
        QStringList readings;
        for (int i = 0; i < set->count; ++i) {
            const ReadingRecord &r = set->records[i];
            readings << JsonObject()
                            .add(QStringLiteral("taken_at"), fileDateTime(r.takenAt))
                            .add(QStringLiteral("value"), int(r.value))
                            .add(QStringLiteral("after_meal"), r.afterMeal != 0)
                            .add(QStringLiteral("before_meal"), r.beforeMeal != 0)
                            .add(QStringLiteral("eating"), r.eating != 0)
                            .add(QStringLiteral("control_solution"), r.controlSolution != 0)
                            .add(QStringLiteral("expired"), r.expired != 0)
                            .toString();
        }
        JsonObject doc;
        doc.add(QStringLiteral("count"), int(set->count));
        if (set->count > 0) {
            doc.add(QStringLiteral("first"), fileDateTime(set->firstDateTime))
                .add(QStringLiteral("last"), fileDateTime(set->lastDateTime));
        } else {
            doc.addRaw(QStringLiteral("first"), QStringLiteral("null"))
                .addRaw(QStringLiteral("last"), QStringLiteral("null"));
        }
        doc.addRaw(QStringLiteral("readings"), QLatin1Char('[') + readings.join(QLatin1Char(',')) + QLatin1Char(']'));
        out() << doc.toString() << Qt::endl;
        return 0;
    }

    const DisplayFormats formats{ctx.settings.datePattern(), ctx.settings.timePattern(),
                                 ctx.settings.displayUnit != 0};
    for (int i = 0; i < set->count; ++i) {
        const LogbookRow row = logbookRow(set->records[i], i, formats, ctx.texts);
        out() << QStringList{row.number, row.date, row.time, row.value, row.meal, row.note}.join(QLatin1Char('\t'))
              << '\n';
    }
    out().flush();
    return 0;
}

int runSettings(Context &ctx, const QStringList &args)
{
    const bool json = args.contains(QStringLiteral("--json"));
    if (args.size() != (json ? 1 : 0)) {
        err() << "settings: unknown option\n\n" << kUsage;
        return 2;
    }
    readSettings(ctx.settings, ctx.paths, ctx.vault);
    const SettingManager &s = ctx.settings;
    // Every field once; the JSON form and the text form are both made from this list.
    const QList<QPair<const char *, QVariant>> fields = {
        {"hypo_limit", double(s.hypoLimit)},
        {"hyper_limit", double(s.hyperLimit)},
        {"upper_target", double(s.upperTarget)},
        {"lower_target", double(s.lowerTarget)},
        {"default_graph", s.defaultGraph},
        {"default_time", s.defaultTime},
        {"default_day", s.defaultDay},
        {"graph_hypo", s.graphHypo},
        {"graph_hyper", s.graphHyper},
        {"graph_max", s.graphMax},
        {"graph_min", s.graphMin},
        {"graph_target", s.graphTarget},
        {"graph_deviation", s.graphDeviation},
        {"trend_print_day", s.trendPrintDay},
        {"trend_print_week", s.trendPrintWeek},
        {"trend_print_period", s.trendPrintPeriod},
        {"dot_print_day", s.dotPrintDay},
        {"dot_print_week", s.dotPrintWeek},
        {"dot_print_period", s.dotPrintPeriod},
        {"pie_print_all", s.piePrintAll},
        {"pie_print_working", s.piePrintWorking},
        {"pie_print_non_working", s.piePrintNonWorking},
        {"page_layout", s.pageLayout},
        {"printer_index", s.printerIndex},
        {"auto_print", s.autoPrint},
        {"date_format", s.dateFormat},
        {"user_type", s.userType},
        {"language", s.language},
        {"time_format", s.timeFormat},
        {"display_unit", s.displayUnit},
        {"auto_save", s.autoSave},
        {"save_folder", s.saveFolder},
        {"identify_code", s.identifyCode},
        {"transfer_kind", s.transferKind},
        {"ftp_host", s.ftpHost},
        {"ftp_user", s.ftpUser},
        {"mail_from", s.mailFrom},
        {"mail_to", s.mailTo},
        {"mail_subject", s.mailSubject},
        {"mail_message", s.mailMessage},
        {"transfer_folder", s.transferFolder},
        {"date_pattern", s.datePattern()},
        {"time_pattern", s.timePattern()},
        {"ftp_password_stored", s.ftpPasswordStored},
    };

    JsonObject doc;
    for (const auto &[name, value] : fields) {
        const QString key = QString::fromLatin1(name);
        switch (value.typeId()) {
        case QMetaType::Bool:
            if (json)
                doc.add(key, value.toBool());
            else
                out() << name << ": " << (value.toBool() ? "yes" : "no") << '\n';
            break;
        case QMetaType::Int:
            if (json)
                doc.add(key, value.toInt());
            else
                out() << name << ": " << value.toInt() << '\n';
            break;
        case QMetaType::Double:
            if (json)
                doc.add(key, value.toDouble());
            else
                out() << name << ": " << QString::number(value.toDouble(), 'g', 9) << '\n';
            break;
        default:
            if (json)
                doc.add(key, value.toString());
            else // a text may hold line breaks: keep it on its line
                out() << name << ": " << cli::jsonString(value.toString()) << '\n';
        }
    }
    if (json)
        out() << doc.toString() << '\n';
    out().flush();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    Context ctx;
    ctx.paths.programDir = QCoreApplication::applicationDirPath();
    ctx.paths.programName = AppPaths::mainProgramName();

    const int home = static_cast<int>(args.indexOf(QStringLiteral("--home")));
    if (home >= 0) {
        if (home + 1 >= args.size()) {
            err() << "--home needs a folder\n";
            return 2;
        }
        ctx.paths.programDir = args.at(home + 1);
        args.remove(home, 2);
    }

    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        out() << kUsage;
        out().flush();
        return args.isEmpty() ? 2 : 0;
    }

    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("readings"))
            return runReadings(ctx, args);
        if (command == QLatin1String("settings"))
            return runSettings(ctx, args);
    } catch (const GlucalogError &e) {
        err() << e.message() << Qt::endl;
        return 1;
    }
    err() << "unknown command: " << command << "\n\n" << kUsage;
    return 2;
}
