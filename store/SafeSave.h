#pragma once

#include "store/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLockFile>
#include <QString>

namespace glucalog {

// What a save does with a symbolic link where it writes.
enum class SaveLinks {
    // A file the user named (an export, a CLI --out): a link there is followed.
    Follow,
    // A file the program keeps in its save folder: neither the file nor the
    // folder it is in may be a link. A shared save folder is writable by all its
    // users, and a link planted there would send the save elsewhere.
    Refuse,
};

// A save refused for a link in the file's place or as its folder, naming the
// link; the link stays as it is.
class LinkRefused : public GlucalogError
{
public:
    using GlucalogError::GlucalogError;
};

// Replaces the file at path with bytes, whole or not at all: the bytes go to a
// hidden temporary beside it (see saveTemporaryName), are flushed to the disk,
// and the temporary is renamed over the file; then the folder is flushed, so the
// rename survives a power cut too. An existing file keeps its permissions; a link
// is followed or refused (LinkRefused) as links says. Only a regular file is
// replaced: a folder, a device, a pipe or a socket is refused and left as it is.
// Temporaries that a save killed before its rename left in the folder are
// removed once they are kStaleTemporaryAge old, so
// a save running at the same time, here or on another computer sharing the
// folder, keeps its own. Throws GlucalogError "Could not write <what> "<file>":
// <reason>"; a failure before the rename leaves the file as it was and no temporary.
void saveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what = QString(),
                        SaveLinks links = SaveLinks::Follow);

// saveFileAtomically for a file that must not be there yet: the temporary is
// linked to the file's name, which fails where any file of that name exists,
// on a local disk and on a network file system alike, and the file appears
// whole. False, nothing written, when a file of that name is there. Where the
// file system has no hard links the temporary is renamed after a last look;
// the caller then holds the folder's FolderLock, which keeps that look and the
// rename together. Neither the file nor its folder may be a link.
bool saveNewFileAtomically(const QString &path, const QByteArray &bytes, const QString &what = QString());

// ".<file>.~glucalog.<16 random hex digits>" in the file's folder: a name no user
// file has, unique across processes and computers. The file's name is cut (at a
// character) so the temporary's name stays within 255 bytes.
QByteArray saveTemporaryName(const QByteArray &fileName);
// True for a name that saveTemporaryName makes.
bool isSaveTemporaryName(QByteArrayView name);

// Far longer than any save takes, and than the clocks of two computers sharing a folder differ.
constexpr qint64 kStaleTemporaryAge = 12 * 60 * 60; // seconds

// One decide-and-write at a time in a folder the program keeps, among the
// processes and computers that share it: while held, the lock file
// kFolderLockName is in the folder. A lock left by a process that was killed is
// taken over, at once on the same computer, after kStaleLockAge from another.
// A folder that is not there is not locked: the save names what is missing.
// Throws LinkRefused when the folder is a link, and GlucalogError when the lock
// cannot be had within kLockWait.
class FolderLock
{
public:
    explicit FolderLock(const QString &folder);

private:
    QLockFile m_lock;
};

inline constexpr char kFolderLockName[] = ".~glucalog.lock";
// A save holds the lock for a few writes; a lock this old is left over.
constexpr int kStaleLockAge = 30;  // seconds
constexpr int kLockWait = 45;      // seconds, more than kStaleLockAge

// What a file was when it was read: enough to tell, when it is written back,
// whether another computer sharing the folder replaced it meanwhile. The time
// alone can miss a change (a network file system may keep whole seconds), so
// the content's hash is part of it.
struct FileStamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    QByteArray sha256;

    bool operator==(const FileStamp &) const = default;
};
// The stamp of the file at path as it is now (exists false when there is none).
// Throws GlucalogError naming the file when it is there but cannot be read.
FileStamp fileStamp(const QString &path);

// A file as a load found it.
struct LoadedFile
{
    QString path;
    FileStamp stamp;
};

// A save refused because its file is not the one it was loaded from: another
// computer changed or deleted it since. The message names the file.
class FileChangedElsewhere : public GlucalogError
{
public:
    FileChangedElsewhere(const QString &message, const QString &file, bool deleted)
        : GlucalogError(message), m_file(file), m_deleted(deleted) {}
    const QString &file() const { return m_file; }
    bool deleted() const { return m_deleted; }

private:
    QString m_file;
    bool m_deleted;
};

// Throws FileChangedElsewhere when the file is not as loaded says: changed
// ("%1" the file) when it is there, deleted when the load found it and it is
// gone. Run it under the folder's FolderLock, just before the write.
void checkUnchanged(const LoadedFile &loaded, const QString &changed, const QString &deleted);

// The system calls of a save, in their order (Link instead of Rename for a new file).
enum class SaveStep { Open, Chmod, Write, Sync, Close, Rename, OpenFolder, SyncFolder, CloseFolder, Link };

// The test seam: called before each system call of every save, with the step and
// the file being saved. Returns 0 to go on, or an errno value that the step then
// fails with, without making the call. A crash test counts the calls and kills
// the process at one of them. No hook (the default) costs one load per call.
using SaveStepHook = int (*)(SaveStep step, const QString &path);
void setSaveStepHook(SaveStepHook hook);

} // namespace glucalog
