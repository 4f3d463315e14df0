#pragma once

#include "cli/CliSupport.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace glucalog::cli {

// The rules every command's output keeps, so that no command destroys what it
// reads or reports success for output that never arrived.

// Before a command writes output: throws GlucalogError when output exists and is
// not a regular file (a folder, a device, a pipe, a socket), or is the same file
// (device and inode, so links and other names are caught) as one of inputs or
// the program's own files the command read (settings, default.Ini).
void checkOutputFile(const Context &ctx, const QString &output, const QStringList &inputs);

// A command's output: into OUT, whole or not at all, once checkOutputFile allows
// it, or else onto standard output. Throws GlucalogError.
void writeCommandOutput(const Context &ctx, const QByteArray &bytes, const std::optional<QString> &outFile,
                        const QStringList &inputs);

// After a command: flushes out() and standard output. When they could not be
// written whole (a full disk, /dev/full), says so on stderr and returns 1;
// otherwise the command's code.
int finishStandardOutput(int code);

} // namespace glucalog::cli
