/*
 * Saves and loads the full-text dictionary through CacheStream. save hands write to
 * CacheStream::save, and load reads the whole file (at most maxFileBytes) into memory and parses
 * it with read. write emits one record per term and then the closing record holding the term
 * count. read checks each record until the closing record and replaces *dictionary only once every
 * check has passed.
 */
#include "DictionaryFile.h"

#include "CacheStream.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringList>
#include <QtEndian>

#include <algorithm>

namespace assistantLib {

bool DictionaryFile::save(const QString &path, const QHash<QString, DictEntry> &dictionary)
{
    return CacheStream::save(path, [&](QIODevice *device) { return write(device, dictionary); });
}

bool DictionaryFile::load(const QString &path, int documentCount, QHash<QString, DictEntry> *dictionary)
{
    // Parsed from memory: on a file, every check of the bytes left would ask the system.
    QByteArray bytes;
    if (!RegularFile::readAll(path, &bytes, maxFileBytes))
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return read(&buffer, documentCount, dictionary);
}

bool DictionaryFile::write(QIODevice *device, const QHash<QString, DictEntry> &dictionary)
{
    QDataStream stream(device);
    CacheStream::prepare(stream);
    // Sorted, so that one documentation gives the same file on every run.
    QStringList terms = dictionary.keys();
    std::sort(terms.begin(), terms.end());
    for (const QString &term : terms) {
        const QVector<Posting> &postings = dictionary.value(term).postings;
        stream << term << qint32(postings.size());
        writePostings(stream, postings);
        if (stream.status() != QDataStream::Ok)
            return false;
    }
    CacheStream::writeClosingRecord(stream, qint32(terms.size()));
    return stream.status() == QDataStream::Ok;
}

bool DictionaryFile::read(QIODevice *device, int documentCount, QHash<QString, DictEntry> *dictionary)
{
    QDataStream stream(device);
    CacheStream::prepare(stream);
    QHash<QString, DictEntry> result;
    // The loop stops only at the closing record, so reaching the end of the data first means a cut
    // file.
    while (!CacheStream::atClosingRecord(stream)) {
        if (stream.atEnd())
            return false;
        QString term;
        // The limit is in bytes: with two UTF-16 bytes per character, 63 characters allow 126.
        if (!CacheStream::readString(stream, &term, 2 * maxTermLength) || term.size() < minTermLength)
            return false;
        qint32 count = 0;
        stream >> count;
        QVector<Posting> postings;
        readPostings(stream, postings);
        // A record with no postings is refused, and the record's count must equal the posting
        // vector's own count.
        if (stream.status() != QDataStream::Ok || count < 1 || count != postings.size())
            return false;
        // Starting at -1 lets document 0 pass; the strict comparison also refuses a repeated
        // document, such as 3 then 3.
        int previous = -1;
        for (const Posting &p : postings) {
            if (p.document <= previous || p.document >= documentCount || p.frequency < 1)
                return false;
            previous = p.document;
        }
        if (result.contains(term))
            return false;
        result.insert(term, DictEntry(postings));
    }
    // Duplicate terms were refused above, so result.size() equals the number of records read.
    if (!CacheStream::readClosingRecord(stream, result.size()))
        return false;
    // With no documents an empty dictionary is valid, so an index of zero pages still loads.
    if (result.isEmpty() && documentCount > 0)
        return false;
    *dictionary = result;
    return true;
}

QDataStream &writePostings(QDataStream &stream, const QVector<Posting> &postings)
{
    stream << qint32(postings.size());
    for (const Posting &p : postings)
        stream << p.document << p.frequency;
    return stream;
}

QDataStream &readPostings(QDataStream &stream, QVector<Posting> &postings)
{
    qint32 count = 0;
    stream >> count;
    // Each posting takes 4 bytes; the 64-bit product keeps a huge count from overflowing int
    // before the comparison.
    if (stream.status() != QDataStream::Ok || count < 0 || qint64(count) * 4 > CacheStream::bytesLeft(stream)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        postings.clear();
        return stream;
    }
    // One block read for the whole vector: a large dictionary holds millions of postings.
    QByteArray raw(count * 4, Qt::Uninitialized);
    if (stream.readRawData(raw.data(), raw.size()) != raw.size()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        postings.clear();
        return stream;
    }
    postings.resize(count);
    const uchar *in = reinterpret_cast<const uchar *>(raw.constData());
    for (Posting &p : postings) {
        // Decoded by hand in big-endian order, matching what the stream wrote for each qint16.
        p.document = qFromBigEndian<qint16>(in);
        p.frequency = qFromBigEndian<qint16>(in + 2);
        in += 4;
    }
    return stream;
}

} // namespace assistantLib
