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
// Reading: a file cut short keeps the records read in full; a count larger than the records
// left is no error and reserves nothing. A file whose header cannot be read or whose strings
// are malformed (an odd byte count) is reported as damaged, so the caller builds it again.
// Writing goes through QSaveFile: a program killed while writing leaves the previous file.

#include "KeywordLink.h"

#include <QList>
#include <QString>

class QDataStream;

namespace assistantLib {

class KeywordIndexCache
{
public:
    enum ReadResult {
        Read,       // the records present are in the result
        Missing,    // no file, it cannot be opened, or it is not a regular file
        Stale,      // its age is not the expected one; nothing was read
        Damaged     // unreadable header or malformed strings; nothing kept
    };

    // With checkAge false the records are read whatever age the file carries.
    static ReadResult read(const QString &fileName, qint32 expectedAge, QList<KeywordLink> *records,
                           bool checkAge = true);
    // False when the file could not be written; the previous file, if any, is then untouched.
    static bool write(const QString &fileName, qint32 age, const QList<KeywordLink> &records);
};

// The count and records. readKeywordList returns false when a string was malformed; records cut
// off by the end of the stream are simply not appended.
bool readKeywordList(QDataStream &stream, QList<KeywordLink> &list);
void writeKeywordList(QDataStream &stream, const QList<KeywordLink> &list);

} // namespace assistantLib
