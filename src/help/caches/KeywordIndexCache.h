#pragma once
// The keyword-index cache: every keyword of the profile's documentation files with its page,
// kept between runs so that the index tab need not parse the documentation at every start.
//
// File: <cache folder>/indexdb40.<profile>, a QDataStream of version Qt_4_3 (big-endian).
// A QString is a quint32 byte count (0xFFFFFFFF for a null string) followed by that many bytes
// of UTF-16 big-endian code units.
//
//   offset  size  field
//   0       4     age      qint32   HelpDialog::docFilesAge() when the file was written
//   4       4     count    qint32   number n of records
//   8       n x   record   QString keyword, QString link, in KeywordLink::operator< order
//
// Example: age 2, one record ("Ab", "x"):
//   00 00 00 02 | 00 00 00 01 | 00 00 00 04 00 41 00 62 | 00 00 00 02 00 78
//
// Nothing follows the last record.
//
// Reading: the file must hold as many records as its count says, and nothing after them. One
// that ends before them (cut short by a full disk, a crash or a copy), that goes on after them
// (a count damaged on disk to a smaller one), whose header cannot be read, whose count is
// negative or whose strings are malformed (an odd byte count) is reported as damaged, so that
// the caller builds it again rather than show part of the index, or none, on every start.
// Nothing is reserved for a count before its records are read.
// Writing goes through CacheStream::save: a program killed while writing leaves the previous
// file, and a folder in the file's place is moved aside.

#include "KeywordLink.h"

#include <QList>
#include <QString>

class QDataStream;

namespace assistantLib {

class KeywordIndexCache
{
public:
    enum ReadResult {
        Read,       // all the records are in the result
        Missing,    // no file, it cannot be opened, or it is not a regular file
        Stale,      // its age is not the expected one; nothing was read
        Damaged     // cut short, too large, unreadable header or malformed strings; nothing kept
    };

    // A larger file is damaged, unread. The most pages the full-text index takes (32768), with
    // ten keywords each of 30 characters linking to 150, make 120 MB.
    static constexpr qint64 maxFileBytes = 256 * 1024 * 1024;

    // With checkAge false the records are read whatever age the file carries.
    static ReadResult read(const QString &fileName, qint32 expectedAge, QList<KeywordLink> *records,
                           bool checkAge = true);
    // False when the file could not be written; the previous file, if any, is then untouched.
    static bool write(const QString &fileName, qint32 age, const QList<KeywordLink> &records);
};

// The count and records. readKeywordList returns false when they are damaged: cut short, a
// negative count or a malformed string.
bool readKeywordList(QDataStream &stream, QList<KeywordLink> &list);
void writeKeywordList(QDataStream &stream, const QList<KeywordLink> &list);

} // namespace assistantLib
