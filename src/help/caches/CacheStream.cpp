#include "CacheStream.h"

#include <QIODevice>
#include <QSaveFile>
#include <QtEndian>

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

bool CacheStream::save(const QString &path, const std::function<bool(QIODevice *)> &write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!write(&file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace assistantLib
