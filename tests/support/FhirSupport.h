#pragma once

// A reading set with every kind of row, and the tools the FHIR tests read and
// validate bundles with.

#include "../charts/ChartFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace glucalog::test {

// Berlin changes to summer time on 2026-03-29 at 02:00. Rows 4-6 are no glucose
// readings of the patient; rows 7 and 8 are the same reading twice.
inline std::unique_ptr<ReadingSet> fhirFixture()
{
    using namespace glucalog::testing;
    auto set = readingSet({{"2026-03-28 08:00", 120},
                           {"2026-03-28 12:30", 601},
                           {"2026-03-29 01:30", 9},
                           {"2026-03-29 03:30", 95},
                           {"2026-03-29 07:00", 9, Eating},
                           {"2026-03-29 09:00", 100, Control},
                           {"2026-03-29 10:00", 130, Expired},
                           {"2026-03-30 08:00", 140},
                           {"2026-03-30 08:00", 140}});
    set->records[0].beforeMeal = 1;
    set->records[1].afterMeal = 1;
    set->records[7].beforeMeal = 1;
    set->records[7].afterMeal = 1; // before meal wins, as in the logbook
    set->records[8].beforeMeal = 1;
    set->records[8].afterMeal = 1;
    return set;
}

// What the fixture's glucose rows must become: effectiveDateTime, comparator
// ("" for none), value and note ("" for none).
struct ExpectedObservation
{
    const char *effective;
    const char *comparator;
    int value;
    const char *note;
};

inline const std::vector<ExpectedObservation> &fhirFixtureObservations()
{
    static const std::vector<ExpectedObservation> expected = {
        {"2026-03-28T08:00:00+01:00", "", 120, "before meal"},
        {"2026-03-28T12:30:00+01:00", ">", 600, "after meal"},
        {"2026-03-29T01:30:00+01:00", "<", 10, ""},
        {"2026-03-29T03:30:00+02:00", "", 95, ""},
        {"2026-03-30T08:00:00+02:00", "", 140, "before meal"},
        {"2026-03-30T08:00:00+02:00", "", 140, "before meal"},
    };
    return expected;
}

inline QJsonObject jsonObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// The bundle's resources of one type, in entry order.
inline std::vector<QJsonObject> resourcesOf(const QJsonObject &bundle, const char *type)
{
    std::vector<QJsonObject> found;
    for (const QJsonValue &entry : bundle[QStringLiteral("entry")].toArray()) {
        const QJsonObject resource = entry[QStringLiteral("resource")].toObject();
        if (resource[QStringLiteral("resourceType")].toString() == QLatin1String(type))
            found.push_back(resource);
    }
    return found;
}

// The resource a reference names inside the bundle; empty when none does.
inline QJsonObject resolve(const QJsonObject &bundle, const QJsonValue &reference)
{
    const QString url = reference[QStringLiteral("reference")].toString();
    QJsonObject found;
    int matches = 0;
    for (const QJsonValue &entry : bundle[QStringLiteral("entry")].toArray()) {
        if (entry[QStringLiteral("fullUrl")].toString() == url) {
            found = entry[QStringLiteral("resource")].toObject();
            ++matches;
        }
    }
    EXPECT_LE(matches, 1) << url.toStdString();
    return found;
}

struct Validation
{
    int exitCode = -1;
    QString output;
};

// The files checked against the official R4 JSON schema by a JSON-schema validator.
inline Validation validateFhir(const QStringList &files)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral(GLUCALOG_SOURCE_DIR "/tests/report/validate_fhir.py"),
                              QStringLiteral(GLUCALOG_SOURCE_DIR "/tests/support/fhir/fhir.schema.json.gz")}
                      + files);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

} // namespace glucalog::test
