#pragma once
// One documentation collection: the properties that decide how the help browser presents
// itself and the documentation sets it offers.
//
// A profile is read from a profile file (DocuParser320) or is the built-in default profile,
// which the configuration keeps in the settings in "stored form": a path beginning with the
// toolkit's documentation path has that beginning replaced by "$DOCPATH$".
//
// The maps are keyed by documentation set title, so they list titles in sorted order; two sets
// with one title share an entry (the later wins), while docFiles keeps both files. A profile read
// from a file owns the parser that read it.

#include <QMap>
#include <QString>
#include <QStringList>

namespace assistantLib {

class DocuParser;

class HelpProfile
{
public:
    enum ProfileType { BuiltInProfile = 0, FileProfile = 1 };

    HelpProfile();
    ~HelpProfile();

    HelpProfile(const HelpProfile &) = delete;
    HelpProfile &operator=(const HelpProfile &) = delete;

    // titleToFile[title] := the file's absolute path; appended to docFiles unless already there.
    void addDocFile(const QString &file, const QString &title);
    void addDocIcon(const QString &title, const QString &icon);
    void addDocIndexPage(const QString &title, const QString &page);
    void addDocImageDir(const QString &title, const QString &directory);
    // Drops every occurrence of the file from docFiles and every title that uses it, with the
    // title's icon, index page and image directory.
    void removeDocFile(const QString &file);

    static QString toStoredPath(const QString &path);
    static QString fromStoredPath(const QString &path);
    // The toolkit's documentation path with forward slashes; "$DOCPATH$" stands for it.
    static QString documentationPath();

    // The built-in default profile for a documentation directory (empty: the toolkit's own).
    static HelpProfile *createBuiltIn(const QString &documentationPath = QString());

    int kind = BuiltInProfile;
    DocuParser *parser = nullptr; // owned; set for file profiles only
    QMap<QString, QString> properties;
    QMap<QString, QString> docIcons;
    QMap<QString, QString> indexPages;
    QMap<QString, QString> imageDirs;
    QMap<QString, QString> titleToFile;
    QStringList docFiles;
};

} // namespace assistantLib
