#pragma once
// Whole files read and written in one call, for tests that prepare or check bytes on disk.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestFiles {

// The file's bytes, or "(missing)" when it cannot be opened.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

inline bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A size past what a QByteArray can hold (2 GiB), as in a file damaged on disk.
constexpr qint64 overTwoGiB = 2200000000;

// A file of `bytes` zero bytes that takes no disk (sparse), replacing what was there.
inline bool writeSparse(const QString &path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(bytes);
}

} // namespace TestFiles
