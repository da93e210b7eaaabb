#pragma once
// The bookmarks file: the pages the user saved in the bookmarks tab, read by the panel and by
// every help window's Bookmarks menu.
//
// File: <cache folder>/bookmarks.<profile>, plain text in UTF-8: a line that counts the
// bookmarks, then two lines per bookmark, each line ending with a line feed:
//
//   #bookmarks <n>\n        n in decimal, e.g. "#bookmarks 2"
//   <title>\n
//   <link>\n
//
// No bookmarks make an empty file.
// Bookmarks come in tree order, each before its children; they are read back as one flat list.
// A line may also end with CR LF. A title or link holding a line break is written with each run
// of CR and LF characters as one blank, so that every bookmark stays two lines.
//
// The count tells a whole file from one cut short (a damaged disk: writes are atomic). A file
// whose first line is the count line, or the start of one, must hold exactly 2n whole lines
// after it; one that does not is set aside whole (as <name>.damaged, see CacheStream::setAside),
// and the bookmarks it holds whole are written back as a new file, so that nothing is lost and
// the panel and the menus show the same. A file without the count line, as the program wrote
// them before, is read as it stands: two lines per bookmark, and with an odd number of lines
// the last bookmark has an empty link.
//
// The encoding is fixed rather than left to the locale, so that a file written under one
// locale reads back the same under another, and so that the panel and the menus, which both
// read through this file, never disagree on an accented title.
// A file over maxFileBytes was never written here: it is set aside unread (as <name>.damaged,
// see CacheStream::setAside), so that the next bookmark starts a new file and nothing is lost.
// Writing goes through QSaveFile: a program killed while writing leaves the previous file.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace assistantLib {

struct Bookmark
{
    QString title;
    QString link;
};

class BookmarksFile
{
public:
    // A hundred thousand bookmarks with 80-character titles and links take 16 MB.
    static constexpr qint64 maxFileBytes = 16 * 1024 * 1024;

    // False (and an empty list) when the file cannot be opened, is not a regular file or is
    // too large. A damaged file gives the bookmarks it held whole, and true.
    static bool read(const QString &fileName, QList<Bookmark> *bookmarks);
    // False when the file could not be written; the previous file, if any, is then untouched.
    static bool write(const QString &fileName, const QList<Bookmark> &bookmarks);
};

} // namespace assistantLib
