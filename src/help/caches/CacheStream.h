#pragma once
// Reading and writing the help caches' data-stream encoding (Qt 4.3, big-endian) safely.
//
// A cache file can be cut short by a crash or damaged on disk. QDataStream believes every
// count it reads and allocates for it, so the readers check each count against the bytes left
// on the device first and mark the stream ReadCorruptData instead. Writers go through
// QSaveFile, so a killed program leaves the old file (or none), never half of one.

#include <QDataStream>
#include <QString>

#include <functional>

class QByteArray;
class QIODevice;

namespace assistantLib {

class CacheStream
{
public:
    // Puts a stream over a device into the caches' encoding.
    static void prepare(QDataStream &stream);

    static qint64 bytesLeft(const QDataStream &stream);

    // A non-null string of at most maxBytes bytes that the device still holds.
    static bool readString(QDataStream &stream, QString *text, qint64 maxBytes);

    // Writes the file through write(device) atomically; false when any step fails.
    static bool save(const QString &path, const std::function<bool(QIODevice *)> &write);
};

} // namespace assistantLib
