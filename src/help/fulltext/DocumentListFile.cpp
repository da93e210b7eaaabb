#include "DocumentListFile.h"

#include "CacheStream.h"
#include "RegularFile.h"

#include <QDataStream>
#include <QBuffer>
#include <QIODevice>

namespace assistantLib {

namespace {
// Document numbers are 16-bit on disk (see DictionaryFile).
constexpr quint32 maxDocuments = 32768;
} // namespace

bool DocumentListFile::save(const QString &path, const QStringList &documents)
{
    return CacheStream::save(path, [&](QIODevice *device) { return write(device, documents); });
}

bool DocumentListFile::load(const QString &path, QStringList *documents)
{
    // Parsed from memory: on a file, every check of the bytes left would ask the system.
    QByteArray bytes;
    if (!RegularFile::readAll(path, &bytes, maxFileBytes))
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, documents);
}

bool DocumentListFile::write(QIODevice *device, const QStringList &documents)
{
    if (quint32(documents.size()) > maxDocuments)
        return false;
    QDataStream stream(device);
    CacheStream::prepare(stream);
    stream << documents;
    return stream.status() == QDataStream::Ok;
}

bool DocumentListFile::read(QIODevice *device, QStringList *documents)
{
    QDataStream stream(device);
    CacheStream::prepare(stream);
    quint32 count = 0;
    stream >> count;
    // Each name takes at least its 4-byte count.
    if (stream.status() != QDataStream::Ok || count > maxDocuments
        || qint64(count) * 4 > CacheStream::bytesLeft(stream))
        return false;
    QStringList list;
    list.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        QString name;
        if (!CacheStream::readString(stream, &name, CacheStream::bytesLeft(stream)))
            return false;
        list.append(name);
    }
    if (!stream.atEnd())
        return false;
    *documents = list;
    return true;
}

} // namespace assistantLib
