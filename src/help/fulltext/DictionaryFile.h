#pragma once
// The full-text index's dictionary file ("indexdb40.dict." + profile name in the cache folder):
// every term of the documentation with the pages that hold it and how often.
//
// Byte layout (Qt 4.3 data stream, big-endian). No header: records follow one another, in
// increasing term order (code units), up to the closing record. One record:
//
//   size  content
//   4     quint32 byte count b of the term (even, 4 to 126)
//   b     the term, UTF-16 big-endian: 2 to 63 characters, lower case
//   4     qint32 n, the number of postings (at least 1)
//   4     qint32 n again (where the posting vector starts: writePostings)
//   4n    n postings, each qint16 document number, qint16 frequency
//
// For example the term "ab" in documents 0 (twice) and 1 (once) is
//   00000004 0061 0062 00000002 00000002 0000 0002 0001 0001
//
// The closing record, the last 8 bytes of the file, even of one without terms:
//   4     FF FF FF FF, where a term's byte count would stand
//   4     qint32, the number of records before it
//
// The reader checks everything the search relies on: every count against the bytes left, the
// two counts equal, document numbers inside the document list and strictly increasing,
// frequencies from 1 to 32767, each term once, and at least one term when the document list
// has pages (a file cut to nothing would otherwise be a dictionary that finds no word, on
// every start), and the closing record counting the records before it and ending the file: a
// file cut between two records, or written before the closing record was kept, is built again.
// Anything else makes the whole file damaged.

#include "DictEntry.h"

#include <QDataStream>
#include <QHash>
#include <QString>
#include <QVector>

class QIODevice;

namespace assistantLib {

class DictionaryFile
{
public:
    static constexpr int minTermLength = 2;
    static constexpr int maxTermLength = 63;
    // A larger file is refused unread (10,000 pages of 300 words make about 13 MiB); the cap
    // of the other caches.
    static constexpr qint64 maxFileBytes = 256 * 1024 * 1024;

    // Written through QSaveFile: a killed program leaves the old file or none.
    static bool save(const QString &path, const QHash<QString, DictEntry> &dictionary);
    // documentCount: the length of the document list the postings point into.
    static bool load(const QString &path, int documentCount, QHash<QString, DictEntry> *dictionary);

    static bool write(QIODevice *device, const QHash<QString, DictEntry> &dictionary);
    // Reads the whole device; *dictionary is changed only on success.
    static bool read(QIODevice *device, int documentCount, QHash<QString, DictEntry> *dictionary);
};

// The posting vector: the count once more, then each posting. readPostings refuses (status
// ReadCorruptData) a count that is negative or larger than the bytes left can hold.
QDataStream &writePostings(QDataStream &stream, const QVector<Posting> &postings);
QDataStream &readPostings(QDataStream &stream, QVector<Posting> &postings);

} // namespace assistantLib
