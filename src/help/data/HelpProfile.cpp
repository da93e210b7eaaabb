/*
 * Holds one help profile: per-title maps of files, icons, index pages and image folders, plus the
 * list of documentation files. addDocFile() records a set's file, and the other add functions fill
 * the per-title maps. removeDocFile() drops a file and every title that points to it. The static
 * path helpers swap the toolkit's documentation path for "$DOCPATH$" and back. createBuiltIn()
 * fills a fresh profile with the default sets under one base folder.
 */
#include "HelpProfile.h"

#include "DocuParser.h"

#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace assistantLib {

namespace {

const QString docPathPlaceholder = QStringLiteral("$DOCPATH$");

} // namespace

HelpProfile::HelpProfile() = default;

HelpProfile::~HelpProfile()
{
    // The profile owns its parser, and copying is deleted, so this is the only delete.
    delete parser;
}

void HelpProfile::addDocFile(const QString &file, const QString &title)
{
    // Making the path absolute first means a relative and an absolute spelling of one file give a
    // single docFiles entry.
    const QString path = QFileInfo(file).absoluteFilePath();
    titleToFile[title] = path;
    if (!docFiles.contains(path))
        docFiles.append(path);
}

void HelpProfile::addDocIcon(const QString &title, const QString &icon)
{
    docIcons[title] = icon;
}

void HelpProfile::addDocIndexPage(const QString &title, const QString &page)
{
    indexPages[title] = page;
}

void HelpProfile::addDocImageDir(const QString &title, const QString &directory)
{
    imageDirs[title] = directory;
}

void HelpProfile::removeDocFile(const QString &file)
{
    // Entries match only by exact string, so the file must be given in the absolute form
    // addDocFile() stored.
    docFiles.removeAll(file);
    for (auto it = titleToFile.begin(); it != titleToFile.end();) {
        if (it.value() == file) {
            indexPages.remove(it.key());
            docIcons.remove(it.key());
            imageDirs.remove(it.key());
            // erase() returns the next iterator, so the loop advances only in the else branch.
            it = titleToFile.erase(it);
        } else {
            ++it;
        }
    }
}

QString HelpProfile::documentationPath()
{
    QString path = QLibraryInfo::location(QLibraryInfo::DocumentationPath);
    // Backslashes become slashes so the prefix test in toStoredPath() compares like with like.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QString HelpProfile::toStoredPath(const QString &path)
{
    const QString base = documentationPath();
    // For base "/usr/doc" and path "/usr/doc/html/a.html" the result is "$DOCPATH$/html/a.html".
    // An empty base leaves every path unchanged.
    if (!base.isEmpty() && path.startsWith(base, Qt::CaseSensitive))
        return docPathPlaceholder + path.mid(base.length());
    return path;
}

QString HelpProfile::fromStoredPath(const QString &path)
{
    if (path.startsWith(docPathPlaceholder, Qt::CaseSensitive))
        return documentationPath() + path.mid(docPathPlaceholder.length());
    return path;
}

HelpProfile *HelpProfile::createBuiltIn(const QString &docPath)
{
    QString base = docPath.isEmpty() ? documentationPath() : docPath;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // cleanPath() removes any trailing slash before "/html/" is added, so "C:\doc\" becomes
    // "C:/doc/html/".
    base = QDir::cleanPath(base) + QStringLiteral("/html/");

    auto *profile = new HelpProfile;
    profile->properties[QStringLiteral("name")] = QStringLiteral("default");
    profile->properties[QStringLiteral("applicationicon")] = QStringLiteral("assistant.png");
    profile->properties[QStringLiteral("aboutmenutext")] = QStringLiteral("About Qt");
    profile->properties[QStringLiteral("abouturl")] = QStringLiteral("about_qt");
    profile->properties[QStringLiteral("basepath")] = base;
    profile->properties[QStringLiteral("startpage")] = base + QStringLiteral("index.html");

    struct BuiltInSet {
        const char *title;
        const char *file;
        const char *icon;
        const char *indexPage;
    };
    static const BuiltInSet sets[] = {
        {"Toolkit Reference Documentation", "toolkit.dcf", "toolkit.png", "index.html"},
        {"Form Editor Manual", "formeditor.dcf", "formeditor.png", "formeditor-manual.html"},
        {"Za Zuverodez Manual", "assistant.dcf", "assistant.png", "assistant-manual.html"},
        {"Translation Editor Manual", "translator.dcf", "translator.png", "translator-manual.html"},
        {"Build Tool Manual", "buildtool.dcf", nullptr, "buildtool-manual.html"},
    };
    // docFiles ends up in table order, one entry per set.
    for (const BuiltInSet &set : sets)
        profile->addDocFile(base + QLatin1String(set.file), QLatin1String(set.title));
    for (const BuiltInSet &set : sets) {
        const QString title = QLatin1String(set.title);
        // A null icon (the build tool set) leaves that title with no docIcons entry.
        if (set.icon)
            profile->addDocIcon(title, QLatin1String(set.icon));
        profile->addDocIndexPage(title, base + QLatin1String(set.indexPage));
        profile->addDocImageDir(title, QStringLiteral("../../gif/"));
    }
    // kind is set to BuiltInProfile here; parser stays null for a built-in profile.
    profile->kind = BuiltInProfile;
    return profile;
}

} // namespace assistantLib
