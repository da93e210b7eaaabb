#pragma once
// Names that exist but must never be read as a page: opening a named pipe waits for a writer
// for ever, an endless device never reaches its end, a folder has no content, and a file over a
// reader's cap would be read whole into memory. For a test's data table: kinds() lists them,
// make() puts one in a folder (the endless device is /dev/zero itself).

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace OddFiles {

inline QStringList kinds()
{
    return {QStringLiteral("named pipe"), QStringLiteral("endless device"), QStringLiteral("folder"),
            QStringLiteral("file over the cap")};
}

// The path of a new odd file of that kind in folder, named `name` (plus the cap's file size
// for "file over the cap": a sparse file, so it costs no disk); empty when it cannot be made.
inline QString make(const QString &kind, const QString &folder, const QString &name, qint64 capBytes)
{
    const QString path = QDir(folder).filePath(name);
    if (kind == QLatin1String("named pipe"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("endless device"))
        return QStringLiteral("/dev/zero");
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path) ? path : QString();
    if (kind == QLatin1String("file over the cap")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(capBytes + 1) ? path : QString();
    }
    return QString();
}

} // namespace OddFiles
