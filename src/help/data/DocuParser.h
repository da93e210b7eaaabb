#pragma once
// Readers of the two documentation formats, SAX handlers on QtXml's QXmlSimpleReader.
//
// A content file (DocuParser310.h) describes one documentation set; a profile file
// (DocuParser320.h, root "assistantconfig" of version 3.2 or later) a whole collection with its
// properties and its sets written inline. forFile() looks into a file to choose the reader:
// the first 1024-byte piece of a line that matches  assistantconfig +version="D.D.D"  (any case)
// with a version of 3.2 or later goes to the profile reader, everything else to the content-file
// reader.
//
// Both deliver the same records: the contents entries in document order, the keyword entries in
// document order and an error protocol of lines
//   "fatal parsing error: <reader's message> in line <l>, column <c>\n".
// After an error the records hold what was read before it.
//
// The path rule (resolvePath) applies to every "ref" and "icon" and to four profile properties:
// an empty path stays empty; a relative one is appended with "/" to the directory of the parsed
// file; an absolute one has its backslashes turned into slashes; "file:" is put in front when
// asked, and then the directory is written as a file URL (LocalFileUrl), so that a '#' or '%' in
// its name is not read as an anchor or an escape.

#include "ContentsEntry.h"
#include "KeywordEntry.h"

#include <QList>
#include <QString>
#include <QtGlobal>

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlDefaultHandler>

class QFile;

namespace assistantLib {

class HelpProfile;

enum DocuFormat { DcfFormat = 0, ProfileFormat = 1 };

class DocuParser : public QXmlDefaultHandler
{
public:
    ~DocuParser() override;

    DocuParser(const DocuParser &) = delete;
    DocuParser &operator=(const DocuParser &) = delete;

    // A larger profile or content file is refused unread: the biggest sets known take a few
    // megabytes, and QtXml holds the whole file, decoded, at once.
    static constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

    // A new reader for the file, chosen by its version; null when the file cannot be opened,
    // is not a regular file or is larger than maxFileBytes. The caller owns it.
    static DocuParser *forFile(const QString &fileName);

    // Reads the whole file, named by the QFile (opened or not); false after any error (the
    // protocol says which), and when it is not a regular file or is larger than maxFileBytes.
    virtual bool parseFile(QFile *file);
    virtual DocuFormat format() const = 0;
    // Adds the parsed documentation to another profile.
    virtual void mergeInto(HelpProfile *profile) = 0;

    QList<ContentsEntry> contentsList() const { return contents; }
    QList<KeywordEntry> keywordList() const { return keywords; }
    QString errorProtocol() const { return errorText; }
    // Absolute path of the file last parsed.
    QString parsedFileName() const { return fileName; }

    // Both formats: the reader's message with its line and column into the protocol.
    bool fatalError(const QXmlParseException &exception) override;

protected:
    DocuParser() = default;

    QString resolvePath(const QString &path, bool withFilePrefix) const;
    // Both readers: state 0, depth 0, protocol, references and records emptied.
    void resetForDocument();
    // A section and a keyword start alike in both formats.
    void beginSection(const QXmlAttributes &attributes);
    void beginKeyword(const QXmlAttributes &attributes);

    QString currentRef;
    QString keywordRef;
    QString errorText;
    QString docIndexPage;
    QString docTitle;
    QString sectionTitle;
    QString docIcon;
    QList<ContentsEntry> contents;
    QList<KeywordEntry> keywords;
    QString fileName;
    int state = 0;
    int depth = 0;
};

} // namespace assistantLib

QT_WARNING_POP
