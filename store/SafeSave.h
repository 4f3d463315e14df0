#pragma once

#include <QByteArray>
#include <QString>

namespace glucalog {

// Replaces the file at path with bytes, whole or not at all: the bytes go to a
// temporary "<file>.XXXXXX" beside it, are flushed to the disk, and the temporary
// is renamed over the file; then the folder is flushed, so the rename survives a
// power cut too. An existing file keeps its permissions; a link is followed.
// Temporaries of the same file that an earlier save left behind are removed.
// Throws GlucalogError "Could not write <what> "<file>": <reason>"; a failure
// before the rename leaves the file as it was and no temporary.
void saveFileAtomically(const QString &path, const QByteArray &bytes, const QString &what = QString());

// The system calls of a save, in their order.
enum class SaveStep { Open, Chmod, Write, Sync, Close, Rename, OpenFolder, SyncFolder, CloseFolder };

// The test seam: called before each system call of every save, with the step and
// the file being saved. Returns 0 to go on, or an errno value that the step then
// fails with, without making the call. A crash test counts the calls and kills
// the process at one of them. No hook (the default) costs one load per call.
using SaveStepHook = int (*)(SaveStep step, const QString &path);
void setSaveStepHook(SaveStepHook hook);

} // namespace glucalog
