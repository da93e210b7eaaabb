#pragma once
// The contents cache: the table of contents of every documentation file of a profile, kept
// between runs so that the panel need not parse the documentation at every start.
//
// File: <cache folder>/contentdb40.<profile>, a QDataStream of version Qt_4_3 (big-endian).
// A QString is a quint32 byte count (0xFFFFFFFF for a null string) followed by that many bytes
// of UTF-16 big-endian code units.
//
//   offset  size  field
//   0       4     age         qint32   HelpDialog::docFilesAge() when the file was written
//   then one block per documentation file, in profile order:
//           4+2k  file        QString  the documentation file name as the profile lists it (never null)
//           4     count       qint32   number n of entries
//           n x   entry       QString title, QString reference, qint32 depth, in document order
//   then the closing record, the last 8 bytes of the file:
//           4     marker      FF FF FF FF, where a block's file name would begin
//           4     blocks      qint32   number of blocks before it
//
// Example: age 1, one file "a" with one entry ("T", "r", 0):
//   00 00 00 01 | 00 00 00 02 00 61 | 00 00 00 01 | 00 00 00 02 00 54 | 00 00 00 02 00 72 | 00 00 00 00
//   | FF FF FF FF | 00 00 00 01
//
// Reading: the file must hold all it states, every block whole with as many entries as its
// count says. A file that ends inside a block (cut short by a full disk, a crash or a copy),
// one whose strings are malformed, and one with depths outside the parsers' range (0 to 63,
// rising by at most one from entry to entry once a documentation set has begun) are reported
// as damaged, so that the caller builds the contents again rather than show part of them, or
// place items nowhere, on every start. So is one without its closing record, or whose record
// counts other blocks than those before it, or that goes on after it: a file cut exactly
// between two blocks, and one written before the closing record was kept, are built again.
// Nothing is reserved for a count before its entries are read.
// Writing goes through CacheStream::save: a program killed while writing leaves the previous
// file, and a folder in the file's place is moved aside.

#include "ContentsEntry.h"

#include <QList>
#include <QPair>
#include <QString>

class QDataStream;

namespace assistantLib {

using ContentsList = QList<ContentsEntry>;
using ContentsByFile = QList<QPair<QString, ContentsList>>;

class ContentsCache
{
public:
    enum ReadResult {
        Read,       // all the blocks are in the result
        Missing,    // no file, it cannot be opened, or it is not a regular file
        Stale,      // its age is not the expected one; nothing was read
        Damaged     // cut short, too large, malformed strings or impossible depths; nothing kept
    };

    // Deepest level the tree keeps a slot for; deeper entries mark a damaged file.
    static constexpr int MaxDepth = 63;
    // A larger file is damaged, unread. The most pages the full-text index takes (32768), with
    // ten entries each of 60-character titles and 150-character references, make 140 MB.
    static constexpr qint64 maxFileBytes = 256 * 1024 * 1024;

    static ReadResult read(const QString &fileName, qint32 expectedAge, ContentsByFile *contents);
    // False when the file could not be written; the previous file, if any, is then untouched.
    static bool write(const QString &fileName, qint32 age, const ContentsByFile &contents);
};

// One block's count and entries. readContentsList returns false when the block is damaged:
// cut short, a negative count, malformed strings or impossible depths.
bool readContentsList(QDataStream &stream, ContentsList &list);
void writeContentsList(QDataStream &stream, const ContentsList &list);

} // namespace assistantLib
