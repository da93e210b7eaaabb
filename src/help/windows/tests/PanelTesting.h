#pragma once
// Shared by the navigation panel's tests: documentation sets written into a temporary folder,
// a help configuration naming them, and help windows with their panels, all real.
//
// Each test executable has a HOME of its own (kalvoro_add_test), so the caches land in
// $HOME/.assistant; clearCaches() empties that folder between test functions.

#include "Config.h"
#include "HelpDialog.h"
#include "HelpEntry.h"
#include "HelpProfile.h"
#include "MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <memory>

namespace PanelTesting {

inline QString cacheFolder()
{
    return QDir::homePath() + QStringLiteral("/.assistant");
}

inline QString cacheFile(const QString &prefix, const QString &profile = QStringLiteral("panel"))
{
    return cacheFolder() + QLatin1Char('/') + prefix + profile;
}

inline void clearCaches()
{
    QFileInfo folder(cacheFolder());
    if (folder.isDir())
        QDir(cacheFolder()).removeRecursively();
    else if (folder.exists())
        QFile::remove(cacheFolder());
    QDir().mkpath(cacheFolder());
}

inline bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// A folder of documentation: content files (DCF) and their pages.
class Docs
{
public:
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    // The reference the parsers give a page of this folder.
    QString ref(const QString &name) const { return QStringLiteral("file:") + path(name); }
    // What a page's source looks like as text once the window shows it.
    QString url(const QString &name) const { return QUrl::fromLocalFile(path(name)).toString(); }

    // A content file with the given body (sections and keywords) under a DCF root.
    QString contentFile(const QString &name, const QString &title, const QByteArray &body)
    {
        writeText(path(name), "<!DOCTYPE DCF>\n<DCF ref=\"index.html\" title=\"" + title.toUtf8() + "\">\n" + body
                                  + "</DCF>\n");
        return path(name);
    }

    QString page(const QString &name, const QString &title)
    {
        const QByteArray head = title.isNull() ? QByteArray() : "<title>" + title.toUtf8() + "</title>";
        writeText(path(name), "<html><head><meta charset=\"utf-8\">" + head + "</head><body><p>"
                                  + name.toUtf8() + "</p></body></html>\n");
        return path(name);
    }

    QTemporaryDir dir;
};

// A configuration of profile "panel" (or another name) listing the files, registered as
// Config::current for as long as it lives.
inline std::unique_ptr<assistantLib::Config> makeConfig(const QStringList &docFiles,
                                                        const QString &name = QStringLiteral("panel"))
{
    std::unique_ptr<assistantLib::Config> config(new assistantLib::Config);
    config->helpProfile = new assistantLib::HelpProfile;
    config->helpProfile->kind = assistantLib::HelpProfile::FileProfile;
    config->helpProfile->properties.insert(QStringLiteral("name"), name);
    config->helpProfile->properties.insert(QStringLiteral("title"), QStringLiteral("Ajuda"));
    int n = 0;
    for (const QString &file : docFiles)
        config->helpProfile->addDocFile(file, QStringLiteral("Set %1").arg(++n));
    config->rebuildCaches = false;
    return config;
}

// A help window whose deferred set-up (and with it the panel's initialisation) has run.
inline std::unique_ptr<assistantLib::MainWindow> makeWindow()
{
    std::unique_ptr<assistantLib::MainWindow> window(new assistantLib::MainWindow);
    window->setup();
    QCoreApplication::processEvents();
    return window;
}

template <typename T>
T *child(assistantLib::HelpDialog *panel, const char *name)
{
    return panel->findChild<T *>(QString::fromLatin1(name));
}

// The items of a tree, depth first, each as its title indented by two blanks a level.
inline void outline(const QTreeWidgetItem *item, int level, QStringList *lines)
{
    lines->append(QString(2 * level, QLatin1Char(' ')) + item->text(0));
    for (int i = 0; i < item->childCount(); ++i)
        outline(item->child(i), level + 1, lines);
}

inline QStringList outline(const QTreeWidget *tree)
{
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        outline(tree->topLevelItem(i), 0, &lines);
    return lines;
}

inline QStringList rows(const QListView *view)
{
    QStringList list;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        list << view->model()->index(i, 0).data().toString();
    return list;
}

} // namespace PanelTesting
