#include "BookmarksFile.h"

#include "CacheStream.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

namespace assistantLib {

namespace {

const char *const codecName = "UTF-8";

QString oneLine(const QString &text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QString line = text;
    return line.replace(lineBreaks, QStringLiteral(" "));
}

} // namespace

bool BookmarksFile::read(const QString &fileName, QList<Bookmark> *bookmarks)
{
    bookmarks->clear();
    QByteArray bytes;
    switch (CacheStream::readFile(fileName, &bytes, maxFileBytes)) {
    case CacheStream::FileRead::Missing:
        return false;
    case CacheStream::FileRead::TooLarge:
        CacheStream::setAside(fileName, "is too large to hold bookmarks");
        return false;
    case CacheStream::FileRead::Read:
        break;
    }
    QTextStream stream(bytes);
    stream.setCodec(codecName);
    while (!stream.atEnd()) {
        Bookmark bookmark;
        bookmark.title = stream.readLine();
        bookmark.link = stream.atEnd() ? QString() : stream.readLine();
        bookmarks->append(bookmark);
    }
    return true;
}

bool BookmarksFile::write(const QString &fileName, const QList<Bookmark> &bookmarks)
{
    // Not through CacheStream::save: a folder in the way is the user's to move, and the panel
    // says that the change could not be saved.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream stream(&file);
    stream.setCodec(codecName);
    for (const Bookmark &bookmark : bookmarks)
        stream << oneLine(bookmark.title) << '\n' << oneLine(bookmark.link) << '\n';
    stream.flush();
    if (stream.status() != QTextStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace assistantLib
