#include "KeywordIndexCache.h"

#include "RegularFile.h"

#include <QBuffer>
#include <QDataStream>
#include <QSaveFile>

namespace assistantLib {

bool readKeywordList(QDataStream &stream, QList<KeywordLink> &list)
{
    list.clear();
    qint32 count = 0;
    stream >> count;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        KeywordLink record;
        stream >> record.keyword >> record.link;
        if (stream.status() == QDataStream::ReadPastEnd)
            break;
        if (stream.status() != QDataStream::Ok)
            return false;
        list.append(record);
        if (stream.atEnd())
            break;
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
    records->clear();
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
    if (checkAge && age != expectedAge)
        return Stale;
    if (!readKeywordList(stream, *records)) {
        records->clear();
        return Damaged;
    }
    return Read;
}

bool KeywordIndexCache::write(const QString &fileName, qint32 age, const QList<KeywordLink> &records)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_3);
    stream << age;
    writeKeywordList(stream, records);
    if (stream.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace assistantLib
