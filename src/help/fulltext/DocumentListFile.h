#pragma once
// The full-text index's document-list file ("indexdb40.doc." + profile name in the cache folder):
// the names of the indexed pages; a page's position in the list is its document number.
//
// Byte layout (Qt 4.3 data stream, big-endian):
//
//   offset  size  content
//   0       4     quint32 n, the number of pages (at most 32768)
//   4       ...   n strings, in document-number order; each string is
//                   4   quint32 byte count b (even; 0xFFFFFFFF, a null string, is never written)
//                   b   UTF-16 big-endian text: the page's URL, e.g. "file:/usr/share/.../a.html"
//
// Nothing follows the last string. The reader refuses a file that is cut short, carries bytes
// after the list, or claims more pages or longer names than its bytes hold.

#include <QString>
#include <QtGlobal>
#include <QStringList>

class QIODevice;

namespace assistantLib {

class DocumentListFile
{
public:
    // A larger file is refused unread: 32768 names of 1,000 characters stay far below it.
    static constexpr qint64 maxFileBytes = 128 * 1024 * 1024;

    // Written through QSaveFile: a killed program leaves the old file or none, never half a list.
    static bool save(const QString &path, const QStringList &documents);
    static bool load(const QString &path, QStringList *documents);

    static bool write(QIODevice *device, const QStringList &documents);
    // Reads the whole device; *documents is changed only on success.
    static bool read(QIODevice *device, QStringList *documents);
};

} // namespace assistantLib
