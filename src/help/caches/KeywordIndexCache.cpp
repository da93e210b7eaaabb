/*
 * Reads and writes the keyword-index cache. Reading takes the whole file into memory through
 * CacheStream::readFile, parses it from a buffer in the caches' encoding, checks the age, then
 * reads the count and records through readKeywordList and requires the stream to end right there.
 * Writing streams the age, count and records through CacheStream::save, so the old file is
 * replaced only once the new one is complete. The caller's list is filled only after every record
 * has parsed, so it never receives part of a file.
 */
#include "KeywordIndexCache.h"

#include "CacheStream.h"

#include <QBuffer>
#include <QDataStream>

namespace assistantLib {

bool readKeywordList(QDataStream &stream, QList<KeywordLink> &list)
{
    // Cleared first, so a false return leaves an empty list, not the records read before the
    // damage.
    list.clear();
    qint32 count = 0;
    stream >> count;
    // A negative count cannot come from writeKeywordList, which writes list.count().
    if (stream.status() != QDataStream::Ok || count < 0)
        return false;
    // Each record is read before it is kept: a count far beyond the bytes left ends at the end
    // of the stream, having reserved nothing.
    for (qint32 i = 0; i < count; ++i) {
        KeywordLink record;
        // One status check after both strings covers a keyword or link cut short or malformed, and
        // stops the loop at the first bad record.
        stream >> record.keyword >> record.link;
        if (stream.status() != QDataStream::Ok)
            return false;
        list.append(record);
    }
    return true;
}

void writeKeywordList(QDataStream &stream, const QList<KeywordLink> &list)
{
    stream << qint32(list.count());
    for (const KeywordLink &record : list)
        stream << record.keyword << record.link;
}

KeywordIndexCache::ReadResult KeywordIndexCache::read(const QString &fileName, qint32 expectedAge,
                                                      QList<KeywordLink> *records, bool checkAge)
{
    // Cleared up front, so every result other than Read leaves the caller's list empty.
    records->clear();
    QByteArray bytes;
    switch (CacheStream::readFile(fileName, &bytes, maxFileBytes)) {
    case CacheStream::FileRead::Missing:
        return Missing;
    case CacheStream::FileRead::TooLarge:
        return Damaged;
    case CacheStream::FileRead::Read:
        break;
    }
    QBuffer file(&bytes);
    // The buffer holds the whole file, so the stream can never block or read past what was loaded.
    file.open(QIODevice::ReadOnly);
    QDataStream stream(&file);
    // Must come before the first read: it fixes the version and byte order the file was written
    // in.
    CacheStream::prepare(stream);
    qint32 age = 0;
    stream >> age;
    if (stream.status() != QDataStream::Ok)
        return Damaged;
    // Age is compared before any record is parsed, so a stale file costs only four bytes of
    // reading.
    if (checkAge && age != expectedAge)
        return Stale;
    QList<KeywordLink> list;
    // atEnd catches a count damaged to a smaller one: records after those counted would otherwise
    // be silently dropped.
    if (!readKeywordList(stream, list) || !stream.atEnd())
        return Damaged;
    *records = list;
    return Read;
}

bool KeywordIndexCache::write(const QString &fileName, qint32 age, const QList<KeywordLink> &records)
{
    return CacheStream::save(fileName, [&](QIODevice *device) {
        QDataStream stream(device);
        CacheStream::prepare(stream);
        stream << age;
        writeKeywordList(stream, records);
        // A false return makes CacheStream::save cancel the write, so the previous file stays in
        // place.
        return stream.status() == QDataStream::Ok;
    });
}

} // namespace assistantLib
