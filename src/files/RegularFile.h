#pragma once
// The one place where the program's own files are opened at the system level, so that a name
// that turns out to be a named pipe, a device or a folder can never block or be written to.
//
// Opening a FIFO for reading waits until some other process opens it for writing (and for
// writing until a reader comes), which would hang the settings store or the help browser at
// start-up, or the engine inside a start. Every opening here is non-blocking and checks, on the opened descriptor,
// what it is; anything but a regular file (for a writer also a character device such as
// /dev/null) counts as a file that cannot be opened.

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace RegularFile {

enum class Kind { Missing, Regular, Other };

// What the name stands for now (symbolic links followed). A path whose folders are missing,
// or pass through a plain file, is Missing.
Kind kindOf(const QString &name);

// Reads the whole of a regular file. False when the name is not a regular file, cannot be read,
// or holds more than maxBytes bytes; nothing is allocated for a file that is too large. Every
// reader gives the cap of its own format: a file past what a QByteArray holds (2 GiB) would
// otherwise end the program, and one below that still takes its size in memory, twice over once
// decoded.
bool readAll(const QString &name, QByteArray *bytes, qint64 maxBytes);

// A C stream: "rb" opens an existing regular file for reading; "wb" creates or truncates a
// regular file for writing, or opens a character device (/dev/null) for it. Null when the name
// is anything else (a pipe, a folder, a disk) or the opening fails.
std::FILE *openStream(const QString &name, const char *mode);

// Puts the file from in the place of to in one step (to may exist). False when it could not.
bool replace(const QString &from, const QString &to);

// Renames whatever stands at name (a file of any kind, a folder, a link) to the first of
// name + suffix, name + suffix + ".2", ".3", ... that is free, never replacing anything. The new
// name, or an empty string when nothing could be renamed.
QString moveAside(const QString &name, const QString &suffix);

} // namespace RegularFile
