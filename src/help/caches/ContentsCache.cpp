#include "ContentsCache.h"

#include "CacheStream.h"

#include <QBuffer>
#include <QDataStream>

namespace assistantLib {

namespace {

// The parsers never make anything else: a depth-0 entry opens a documentation set, and each
// later entry lies at most one level below the one before it. The tree builder relies on it.
bool depthFits(int depth, int previousDepth, bool rootSeen)
{
    if (depth < 0 || depth > ContentsCache::MaxDepth)
        return false;
    return !rootSeen || depth <= previousDepth + 1;
}

} // namespace

bool readContentsList(QDataStream &stream, ContentsList &list)
{
    list.clear();
    qint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok || count < 0)
        return false;
    bool rootSeen = false;
    int previousDepth = 0;
    // Each entry is read before it is kept: a count far beyond the bytes left ends at the end of
    // the stream, having reserved nothing.
    for (qint32 i = 0; i < count; ++i) {
        ContentsEntry entry;
        qint32 depth = 0;
        stream >> entry.title >> entry.reference >> depth;
        if (stream.status() != QDataStream::Ok || !depthFits(depth, previousDepth, rootSeen))
            return false;
        rootSeen = rootSeen || depth == 0;
        previousDepth = depth;
        entry.depth = depth;
        list.append(entry);
    }
    return true;
}

void writeContentsList(QDataStream &stream, const ContentsList &list)
{
    stream << qint32(list.count());
    for (const ContentsEntry &entry : list)
        stream << entry.title << entry.reference << qint32(entry.depth);
}

ContentsCache::ReadResult ContentsCache::read(const QString &fileName, qint32 expectedAge,
                                              ContentsByFile *contents)
{
    contents->clear();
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
    file.open(QIODevice::ReadOnly);
    QDataStream stream(&file);
    CacheStream::prepare(stream);
    qint32 age = 0;
    stream >> age;
    if (stream.status() != QDataStream::Ok)
        return Damaged;
    if (age != expectedAge)
        return Stale;
    ContentsByFile blocks;
    while (!CacheStream::atClosingRecord(stream)) {
        if (stream.atEnd())
            return Damaged;
        QString docFile;
        stream >> docFile;
        ContentsList list;
        if (stream.status() != QDataStream::Ok || !readContentsList(stream, list))
            return Damaged;
        blocks.append(qMakePair(docFile, list));
    }
    if (!CacheStream::readClosingRecord(stream, blocks.size()))
        return Damaged;
    *contents = blocks;
    return Read;
}

bool ContentsCache::write(const QString &fileName, qint32 age, const ContentsByFile &contents)
{
    return CacheStream::save(fileName, [&](QIODevice *device) {
        QDataStream stream(device);
        CacheStream::prepare(stream);
        stream << age;
        for (const auto &block : contents) {
            // A null name would read as the closing record.
            stream << (block.first.isNull() ? QStringLiteral("") : block.first);
            writeContentsList(stream, block.second);
        }
        CacheStream::writeClosingRecord(stream, qint32(contents.size()));
        return stream.status() == QDataStream::Ok;
    });
}

} // namespace assistantLib
