#include "CacheStream.h"

#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>
#include <QSaveFile>
#include <QtEndian>

#include <cstdio>

namespace assistantLib {

void CacheStream::prepare(QDataStream &stream)
{
    stream.setVersion(QDataStream::Qt_4_3);
    stream.setByteOrder(QDataStream::BigEndian);
}

qint64 CacheStream::bytesLeft(const QDataStream &stream)
{
    return stream.device() ? stream.device()->bytesAvailable() : 0;
}

CacheStream::FileRead CacheStream::readFile(const QString &path, QByteArray *bytes, qint64 maxBytes)
{
    // Only a regular file: a pipe in a cache's place would block the panel for ever.
    if (RegularFile::readAll(path, bytes, maxBytes))
        return FileRead::Read;
    const QFileInfo info(path);
    return info.isFile() && info.size() > maxBytes ? FileRead::TooLarge : FileRead::Missing;
}

bool CacheStream::readString(QDataStream &stream, QString *text, qint64 maxBytes)
{
    quint32 bytes = 0;
    stream >> bytes;
    if (stream.status() != QDataStream::Ok || bytes == 0xFFFFFFFFu || (bytes & 1u) != 0
        || qint64(bytes) > maxBytes || qint64(bytes) > bytesLeft(stream)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    QString result(int(bytes / 2), Qt::Uninitialized);
    if (bytes > 0) {
        ushort *units = reinterpret_cast<ushort *>(result.data());
        if (stream.readRawData(reinterpret_cast<char *>(units), int(bytes)) != int(bytes)) {
            stream.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
        qFromBigEndian<quint16>(units, result.size(), units);
    }
    *text = result;
    return true;
}

namespace {
const char closingMarker[] = "\xff\xff\xff\xff";
} // namespace

void CacheStream::writeClosingRecord(QDataStream &stream, qint32 records)
{
    stream.writeRawData(closingMarker, 4);
    stream << records;
}

bool CacheStream::atClosingRecord(const QDataStream &stream)
{
    return stream.device() && stream.device()->peek(4) == QByteArray(closingMarker, 4);
}

bool CacheStream::readClosingRecord(QDataStream &stream, qint64 records)
{
    quint32 marker = 0;
    qint32 count = -1;
    stream >> marker >> count;
    return stream.status() == QDataStream::Ok && marker == 0xFFFFFFFFu && count == records && stream.atEnd();
}

bool CacheStream::save(const QString &path, const std::function<bool(QIODevice *)> &write)
{
    // Renaming the new file onto a folder fails, so the cache would be built again at every
    // start and never kept. Anything else in the way (a pipe, a link) is simply replaced.
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink() && !setAside(path, "is a folder"))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!write(&file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void CacheStream::removeLeftovers(const QString &path)
{
    // QSaveFile names its temporary file as QTemporaryFile does: the file's own name, a dot and
    // six letters (only a profile named like this one plus such an ending has caches of that
    // look).
    const QFileInfo info(path);
    const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[A-Za-z]{6}")));
    const QDir folder = info.dir();
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

bool CacheStream::setAside(const QString &path, const char *fault)
{
    const QString aside = RegularFile::moveAside(path, QStringLiteral(".damaged"));
    if (aside.isEmpty())
        return false;
    std::fprintf(stderr, "Help file %s %s: moved to %s.\n", QFile::encodeName(path).constData(), fault,
                 QFile::encodeName(aside).constData());
    std::fflush(stderr);
    return true;
}

} // namespace assistantLib
