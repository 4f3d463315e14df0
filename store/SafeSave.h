#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace glucalog {

// Replaces the file at path with bytes, whole or not at all: the bytes go to a
// hidden temporary beside it (see saveTemporaryName), are flushed to the disk,
// and the temporary is renamed over the file; then the folder is flushed, so the
// rename survives a power cut too. An existing file keeps its permissions; a link
// is followed. Only a regular file is replaced: a folder, a device, a pipe or a
// socket is refused and left as it is. Temporaries that a save killed before its
// rename left in the folder are removed once they are kStaleTemporaryAge old, so
// a save running at the same time, here or on another computer sharing the
// folder, keeps its own. Throws GlucalogError "Could not write <what> "<file>":
// <reason>"; a failure before the rename leaves the file as it was and no temporary.
void saveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what = QString());

// ".<file>.~glucalog.<16 random hex digits>" in the file's folder: a name no user
// file has, unique across processes and computers. The file's name is cut (at a
// character) so the temporary's name stays within 255 bytes.
QByteArray saveTemporaryName(const QByteArray &fileName);
// True for a name that saveTemporaryName makes.
bool isSaveTemporaryName(QByteArrayView name);

// Far longer than any save takes, and than the clocks of two computers sharing a folder differ.
constexpr qint64 kStaleTemporaryAge = 12 * 60 * 60; // seconds

// The system calls of a save, in their order.
enum class SaveStep { Open, Chmod, Write, Sync, Close, Rename, OpenFolder, SyncFolder, CloseFolder };

// The test seam: called before each system call of every save, with the step and
// the file being saved. Returns 0 to go on, or an errno value that the step then
// fails with, without making the call. A crash test counts the calls and kills
// the process at one of them. No hook (the default) costs one load per call.
using SaveStepHook = int (*)(SaveStep step, const QString &path);
void setSaveStepHook(SaveStepHook hook);

} // namespace glucalog
