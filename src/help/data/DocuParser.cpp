#include "DocuParser.h"

#include "DocuParser310.h"
#include "DocuParser320.h"
#include "LocalFileUrl.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlSimpleReader>

namespace assistantLib {

DocuParser::~DocuParser() = default;

DocuParser *DocuParser::forFile(const QString &name)
{
    // Only a regular file: a pipe named as a profile or content file would block the start.
    QByteArray bytes;
    if (!RegularFile::readAll(name, &bytes, maxFileBytes))
        return nullptr;
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);

    // The version must stand right after the tag name in one piece of a line; each part is one
    // digit.
    static const QRegularExpression versionPattern(
        QStringLiteral("assistantconfig +version=\"(\\d)\\.(\\d)\\.(\\d)\""),
        QRegularExpression::CaseInsensitiveOption);

    for (;;) {
        const QByteArray piece = file.readLine(1024);
        if (piece.isEmpty())
            return new DocuParser310;
        const QRegularExpressionMatch match = versionPattern.match(QString::fromUtf8(piece));
        if (!match.hasMatch())
            continue;
        const int major = match.captured(1).toInt();
        const int minor = match.captured(2).toInt();
        if (major < 3 || (major == 3 && minor < 2))
            return new DocuParser310;
        return new DocuParser320;
    }
}

bool DocuParser::parseFile(QFile *file)
{
    fileName = QFileInfo(*file).absoluteFilePath();
    // Read by name, as forFile() reads it, rather than through the device: the same rule for
    // what may be opened, and nothing left waiting on a pipe put in the file's place since.
    QByteArray bytes;
    if (!RegularFile::readAll(file->fileName(), &bytes, maxFileBytes)) {
        resetForDocument();
        errorText = QStringLiteral("fatal parsing error: the file cannot be read\n");
        return false;
    }
    QXmlInputSource source;
    source.setData(bytes);
    QXmlSimpleReader reader;
    reader.setContentHandler(this);
    reader.setErrorHandler(this);
    return reader.parse(source);
}

QString DocuParser::resolvePath(const QString &path, bool withFilePrefix) const
{
    if (path.isEmpty())
        return QString();
    QString resolved;
    if (QFileInfo(path).isRelative()) {
        const QString folder = QFileInfo(fileName).path();
        // The folder is a path of this machine, the reference is written as a URL (its '#'
        // starts an anchor): only the folder is encoded, so that a '#' or '%' in its name stays
        // part of it.
        if (withFilePrefix)
            return localFileUrl(folder) + QLatin1Char('/') + path;
        resolved = folder + QLatin1Char('/') + path;
    } else {
        resolved = path;
        resolved.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    if (withFilePrefix)
        resolved.prepend(QStringLiteral("file:"));
    return resolved;
}

void DocuParser::resetForDocument()
{
    state = 0;
    depth = 0;
    errorText.clear();
    currentRef.clear();
    keywordRef.clear();
    contents.clear();
    keywords.clear();
}

void DocuParser::beginSection(const QXmlAttributes &attributes)
{
    currentRef = resolvePath(attributes.value(QStringLiteral("ref")), true);
    sectionTitle = attributes.value(QStringLiteral("title"));
    ++depth;
    contents.append(ContentsEntry{sectionTitle, currentRef, depth});
}

void DocuParser::beginKeyword(const QXmlAttributes &attributes)
{
    keywordRef = resolvePath(attributes.value(QStringLiteral("ref")), true);
}

bool DocuParser::fatalError(const QXmlParseException &exception)
{
    errorText += QStringLiteral("fatal parsing error: %1 in line %2, column %3\n")
                     .arg(exception.message())
                     .arg(exception.lineNumber())
                     .arg(exception.columnNumber());
    return false;
}

} // namespace assistantLib

QT_WARNING_POP
