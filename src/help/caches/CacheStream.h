#pragma once
// Reading and writing the help caches' data-stream encoding (Qt 4.3, big-endian) safely.
//
// A cache file can be cut short by a crash or damaged on disk. QDataStream believes every
// count it reads and allocates for it, so the readers check each count against the bytes left
// on the device first and mark the stream ReadCorruptData instead. Writers go through
// QSaveFile, so a killed program leaves the old file (or none), never half of one; what it may
// leave is QSaveFile's temporary file beside it (the file's name, a dot and six letters), which
// removeLeftovers() clears at the next start.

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

    enum class FileRead {
        Read,
        Missing,  // no regular file there, or it cannot be read
        TooLarge  // more than the cap: nothing was read
    };
    // A cache file read whole, for its reader to parse from memory.
    static FileRead readFile(const QString &path, QByteArray *bytes, qint64 maxBytes);

    // A non-null string of at most maxBytes bytes that the device still holds.
    static bool readString(QDataStream &stream, QString *text, qint64 maxBytes);

    // The closing record of a cache whose records run to its end: where the next record's
    // string would begin, the count of a null string (FF FF FF FF, never written for a record),
    // then a qint32 count of the records before it, and nothing after. It is what tells a whole
    // file from one cut between two records.
    static void writeClosingRecord(QDataStream &stream, qint32 records);
    // Whether the closing record begins where the stream stands (nothing is read).
    static bool atClosingRecord(const QDataStream &stream);
    // Reads it; true when it counts `records` and ends the device.
    static bool readClosingRecord(QDataStream &stream, qint64 records);

    // Writes the file through write(device) atomically; false when any step fails. A folder in
    // the file's place, which no write could replace, is first moved aside whole (to
    // <path>.damaged, .damaged.2, ...), with one line on the standard error stream.
    static bool save(const QString &path, const std::function<bool(QIODevice *)> &write);

    // Removes the temporary files that writes of path killed before their end left beside it.
    static void removeLeftovers(const QString &path);

    // Moves what stands at path aside whole (to <path>.damaged, .damaged.2, ...) and says so in
    // one line on the standard error stream, naming the fault ("is a folder"); false when it
    // cannot be moved.
    static bool setAside(const QString &path, const char *fault);
};

} // namespace assistantLib
