#pragma once
// A small documentation tree in a folder, for the help browser's tests: a profile file
// (assistantconfig 3.2.0) with its properties and one documentation set, a content file of the
// same pages, and the pages themselves.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace HelpDocTree {

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

// Sections "Page 1" .. "Page N" (pageN.html), each with the keyword "keyword N".
inline QByteArray sections(int pages)
{
    QByteArray text;
    for (int i = 1; i <= pages; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "    <section ref=\"page" + n + ".html\" title=\"Page " + n + "\">\n"
                "      <keyword ref=\"page" + n + ".html#top\">keyword " + n + "</keyword>\n"
                "    </section>\n";
    }
    return text;
}

inline void writePages(const QString &dir, int pages)
{
    writeFile(dir + QStringLiteral("/index.html"), "<html><body><h1>Index</h1></body></html>\n");
    for (int i = 1; i <= pages; ++i)
        writeFile(dir + QStringLiteral("/page%1.html").arg(i),
                  "<html><body><h1 id=\"top\">Page " + QByteArray::number(i) + "</h1></body></html>\n");
}

// Writes dir/<file> as a profile named `name` with `pages` pages; returns its path.
inline QString writeProfile(const QString &dir, const QString &name, int pages = 3,
                            const QString &file = QStringLiteral("helpIndex.adp"))
{
    const QString path = dir + QLatin1Char('/') + file;
    writeFile(path, "<!DOCTYPE assistantconfig>\n"
                    "<assistantconfig version=\"3.2.0\">\n"
                    "  <profile>\n"
                    "    <property name=\"name\">" + name.toUtf8() + "</property>\n"
                    "    <property name=\"title\">Ajuda de teste</property>\n"
                    "    <property name=\"startpage\">index.html</property>\n"
                    "    <property name=\"applicationicon\">assistant.png</property>\n"
                    "    <property name=\"aboutmenutext\">Acerca</property>\n"
                    "    <property name=\"abouturl\">page1.html</property>\n"
                    "  </profile>\n"
                    "  <dcf ref=\"index.html\" title=\"Manual " + name.toUtf8() + "\" icon=\"book.png\">\n"
                    + sections(pages) +
                    "  </dcf>\n"
                    "</assistantconfig>\n");
    writePages(dir, pages);
    return path;
}

// Writes dir/<file> as a content file titled `title` with `pages` pages; returns its path.
inline QString writeContentFile(const QString &dir, const QString &title, int pages = 2,
                                const QString &file = QStringLiteral("manual.dcf"))
{
    const QString path = dir + QLatin1Char('/') + file;
    writeFile(path, "<!DOCTYPE DCF>\n<DCF ref=\"index.html\" title=\"" + title.toUtf8() + "\" icon=\"book.png\">\n"
                    + sections(pages) + "</DCF>\n");
    writePages(dir, pages);
    return path;
}

} // namespace HelpDocTree
