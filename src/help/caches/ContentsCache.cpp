#include "ContentsCache.h"

#include "RegularFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QSaveFile>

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
    if (stream.status() == QDataStream::ReadPastEnd)
        return true;
    bool rootSeen = false;
    int previousDepth = 0;
    for (qint32 i = 0; i < count; ++i) {
        ContentsEntry entry;
        qint32 depth = 0;
        stream >> entry.title >> entry.reference >> depth;
        if (stream.status() == QDataStream::ReadPastEnd)
            return true;
        if (stream.status() != QDataStream::Ok)
            return false;
        if (!depthFits(depth, previousDepth, rootSeen))
            return false;
        rootSeen = rootSeen || depth == 0;
        previousDepth = depth;
        entry.depth = depth;
        list.append(entry);
        if (stream.atEnd())
            break;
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
    // Only a regular file: a pipe in its place would block the panel for ever.
    QByteArray bytes;
    if (!RegularFile::readAll(fileName, &bytes))
        return Missing;
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_3);
    qint32 age = 0;
    stream >> age;
    if (stream.status() != QDataStream::Ok)
        return Damaged;
    if (age != expectedAge)
        return Stale;
    while (!stream.atEnd()) {
        QString docFile;
        stream >> docFile;
        if (stream.status() == QDataStream::ReadPastEnd)
            break;
        ContentsList list;
        if (stream.status() != QDataStream::Ok || !readContentsList(stream, list)) {
            contents->clear();
            return Damaged;
        }
        contents->append(qMakePair(docFile, list));
        if (stream.status() != QDataStream::Ok)
            break;
    }
    return Read;
}

bool ContentsCache::write(const QString &fileName, qint32 age, const ContentsByFile &contents)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_3);
    stream << age;
    for (const auto &block : contents) {
        stream << block.first;
        writeContentsList(stream, block.second);
    }
    if (stream.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace assistantLib
