#include "BookmarksFile.h"

#include "CacheStream.h"

#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

namespace assistantLib {

namespace {

const char *const codecName = "UTF-8";

const QLatin1String countWord("#bookmarks ");

// The count line, or what is left of one cut short.
bool isCountLine(const QString &line)
{
    return line.startsWith(countWord) || (line.startsWith(QLatin1Char('#')) && QString(countWord).startsWith(line));
}

// The number the count line gives; -1 for anything but plain decimal digits.
int countIn(const QString &line)
{
    const QString digits = line.mid(countWord.size());
    bool ok = !digits.isEmpty();
    for (const QChar c : digits)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int n = ok ? digits.toInt(&ok) : -1;
    return ok ? n : -1;
}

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
    QStringList lines;
    while (!stream.atEnd())
        lines.append(stream.readLine());

    if (lines.isEmpty() || !isCountLine(lines.first())) {
        for (int i = 0; i < lines.size(); i += 2)
            bookmarks->append({lines.at(i), i + 1 < lines.size() ? lines.at(i + 1) : QString()});
        return true;
    }
    // The lines after the count line that end: a file cut inside its last line lacks its end.
    const int wholeLines = lines.size() - 1 - (bytes.endsWith('\n') ? 0 : 1);
    for (int i = 1; i + 1 <= wholeLines; i += 2)
        bookmarks->append({lines.at(i), lines.at(i + 1)});
    const int count = countIn(lines.first());
    if (count >= 0 && wholeLines == 2 * count)
        return true;
    if (CacheStream::setAside(fileName, "holds other bookmarks than it counts"))
        write(fileName, *bookmarks);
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
    // No bookmarks, no lines: an empty file, as a file cut to nothing would read anyway.
    if (!bookmarks.isEmpty())
        stream << countWord << bookmarks.size() << '\n';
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
