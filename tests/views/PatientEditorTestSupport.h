/*
 * Helpers for tests that look at patient data on disk: one stores a complete patient with the
 * program's own writers, one reads a single value back, and one captures a whole tree so that two
 * states can be compared. A failed file operation is reported as a test failure at the place where
 * it happens.
 */
#pragma once

#include "store/IniFile.h"
#include "store/Patient.h"
#include "store/ReadingFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

// Readable QString values in failure messages.
[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace glucalog::test {

// Every folder and file under root with its content: two equal snapshots mean
// nothing on disk changed.
inline std::map<std::string, std::string> diskSnapshot(const QString &root)
{
    // Keyed by relative path and sorted by the map, so the order in which the directory is walked
    // has no effect on a comparison.
    std::map<std::string, std::string> snapshot;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) {
            // The slash keeps a folder apart from an empty file of the same name, whose content
            // would be "" as well.
            snapshot[(base.relativeFilePath(path) + QLatin1Char('/')).toStdString()] = "";
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            snapshot[base.relativeFilePath(path).toStdString()] = file.readAll().toStdString();
        }
    }
    return snapshot;
}

// Replaces an existing file, and needs its folder to exist. A failed assertion leaves only this
// helper; the calling test goes on.
inline void writeTextFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// A patient as the editor leaves it: the patient file, its folder with the copy
// and one reading file.
inline void storePatient(const QString &saveFolder, const QString &id, const QString &name)
{
    UserRecord record;
    record.id = id;
    record.name = name;
    record.model = QStringLiteral("GM 550");
    QDir().mkpath(saveFolder + QStringLiteral("/UserList"));
    const QString folder = patientFolderPath(saveFolder, id, name);
    QDir().mkpath(folder);
    // Written twice from the same record with the same flag, so patient file and copy start out
    // equal.
    writePatient(record, patientFilePath(saveFolder, id), false);
    writePatient(record, patientCopyPath(folder), false);
    ReadingRecord reading;
    reading.takenAt = *dt::encode(2009, 3, 1, 8, 30);
    reading.value = 123;
    // The file name gives a range of days, 1 to 15 March 2009, and its one reading falls on the
    // first of them.
    writeTextFile(folder + QStringLiteral("/20090301_20090315.csv"), formatReadingLine(reading) + "\r\n");
}

inline QString patientFileValue(const QString &path, const char *key)
{
    return IniFile(path).readString(QStringLiteral("Patient Info"), QLatin1String(key), QStringLiteral("<none>"));
}

} // namespace glucalog::test
