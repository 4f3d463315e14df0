#pragma once

#include "store/Patient.h"
#include "store/Paths.h"
#include "store/ReadingFile.h"
#include "store/ReadingSet.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace glucalog::test {

// A save folder in a temporary directory, filled the way the program fills it:
// patient files in "UserList", reading files in the patients' folders, with
// modification times chosen by the test (they decide the list's order).
class PatientListFixture
{
public:
    PatientListFixture()
    {
        EXPECT_TRUE(dir.isValid());
        EXPECT_TRUE(QDir().mkpath(saveFolder() + QStringLiteral("/UserList")));
    }

    QString saveFolder() const { return dir.filePath(QStringLiteral("Data Files")); }

    static QDateTime at(int year, int month, int day, int hour = 12)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, 0));
    }

    // The patient file, made older than any reading file unless told otherwise.
    QString addPatient(const QString &id, const QString &name, bool male = true,
                       const QDateTime &modified = at(2000, 1, 1))
    {
        UserRecord record;
        record.id = id;
        record.name = name;
        record.gender = male;
        record.upperTarget = 180;
        const QString path = patientFilePath(saveFolder(), id);
        EXPECT_TRUE(writePatient(record, path, false));
        touch(path, modified);
        return path;
    }

    // A reading file of two readings, on the first and the last day, written
    // as a download writes it ("yyyymmdd_yyyymmdd.csv").
    QString addReadingFile(const QString &id, const QString &name, QDate first, QDate last,
                           const QDateTime &modified, int value = 123)
    {
        const QString folder = patientFolderPath(saveFolder(), id, name);
        EXPECT_TRUE(QDir().mkpath(folder));
        ReadingSet set;
        set.records[0].takenAt = *dt::encode(first.year(), first.month(), first.day(), 8, 0);
        set.records[0].value = static_cast<std::int16_t>(value);
        set.records[1].takenAt = *dt::encode(last.year(), last.month(), last.day(), 20, 0);
        set.records[1].value = static_cast<std::int16_t>(value + 1);
        set.count = 2;
        // "Now" after the last reading, so the name starts at the first reading.
        const DateTime later = *dt::encode(last.year(), last.month(), last.day()) + 1;
        const QString path = writeReadingFile(set, joinPath(folder, QStringLiteral("x.csv")), later);
        touch(path, modified);
        return path;
    }

    static void touch(const QString &path, const QDateTime &modified)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(content);
    }

    // Every folder and file under the temporary directory with its content,
    // keyed by relative path (folders end in "/"): equal snapshots, nothing changed.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> result;
        const QDir base(dir.path());
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileInfo().isDir()) {
                result[(base.relativeFilePath(path) + QLatin1Char('/')).toStdString()] = "";
                continue;
            }
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            result[base.relativeFilePath(path).toStdString()] = file.readAll().toStdString();
        }
        return result;
    }

    std::string key(const QString &path) const { return QDir(dir.path()).relativeFilePath(path).toStdString(); }

    QTemporaryDir dir;
};

} // namespace glucalog::test
