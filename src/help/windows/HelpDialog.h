#pragma once
// The help window's side panel: contents tree, keyword index, bookmarks and full-text search,
// each on a tab of its own. The panel never shows a page itself; it emits showLink or
// showSearchLink, which the help main window connects to its slots of the same names.
//
// GUI thread only. Each tab loads its data the first time it is shown (or when another
// operation needs it) and never again; the long builds (keyword index, contents, full-text
// index) process pending events between steps, so the panel's slots may run in the middle of
// one: every loader sets its once-only flag before it first processes events, and a full-text
// set-up asked for while the keyword index loads waits for it, since it indexes the keywords'
// pages too. Those events may also bring the user's quit, which Qt carries out only once the
// build has returned to the event loop: the panel's event passes (processEvents) look for it
// (QuitCheck) and set appClosing, which stops a running keyword build before it writes
// anything, and the full-text index looks for it itself. The application's aboutToQuit() sets
// appClosing too; its last window closing does not: the program may go on without one.
//
// Cache files, all in the cache folder (HelpLocations), each named by a prefix (CachePrefix)
// and the profile: contentdb40. (ContentsCache), indexdb40. (KeywordIndexCache), bookmarks.
// (BookmarksFile), indexdb40.dict. and indexdb40.doc. (the full-text index). The formats are
// described in those files. The temporary files that writes killed before their end leave
// beside them are removed when the panel is initialised.

#include "ContentsCache.h"
#include "ui_HelpDialogLibObjAssistant.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QListWidgetItem;
class QMenu;
class QTreeWidgetItem;
class HelpDialogTest;

namespace assistantLib {

class DocuParser;
class Index;
class IndexListModel;
class MainWindow;

// The link of a contents or bookmark item lives in this data role of column 0.
constexpr int LinkRole = 1032;

// The beginnings of the cache files' names, before the profile name.
namespace CachePrefix {
constexpr char contents[] = "contentdb40.";
constexpr char keywords[] = "indexdb40.";
constexpr char bookmarks[] = "bookmarks.";
constexpr char dictionary[] = "indexdb40.dict.";
constexpr char documentList[] = "indexdb40.doc.";
} // namespace CachePrefix

// Makes the cache folder when it is missing (one level). False, with a warning, when the path
// is taken by something that is not a folder, or when it cannot be made.
bool ensureCacheDirectory(const QString &path);

class HelpDialog : public QWidget
{
    Q_OBJECT

public:
    HelpDialog(QWidget *parent, MainWindow *mainWindow);
    ~HelpDialog() override;

    QTabWidget *tabWidget() const { return form.tabWidget; }

    // The sum of the last-modified times (seconds since 1970, UTC) of the documentation files
    // that exist, wrapping at 32 bits: the age the keyword and contents caches carry.
    static qint32 docFilesAge();
    static qint32 docFilesAge(const QStringList &docFiles);

    // The title of a page, from the contents; the link itself for a page not in the contents.
    QString linkTitle(const QString &link) const;

    // Removes the profile's cache files: only the full-text dictionary and document list when
    // fullTextOnly, else also the keyword index and the contents. Never the bookmarks.
    void deleteCacheFiles(bool fullTextOnly);

signals:
    void showLink(const QString &link);
    void showSearchLink(const QString &link, const QStringList &terms);

public slots:
    void initialize();
    void startSearch();
    void addBookmark();
    void currentTabChanged(int index);
    void locateContents(const QString &link);
    // The rest in the order the window and the form connect them; public so that the window's
    // shortcuts and the tests reach them with typed connections.
    void on_buttonAdd_clicked();
    void on_buttonRemove_clicked();
    void on_termsEdit_returnPressed();
    void on_helpButton_clicked();
    void on_searchButton_clicked();
    void on_resultBox_itemActivated(QListWidgetItem *item);
    void updateSearchButton(const QString &text);
    void showResultPage(QListWidgetItem *item);
    void showTopic(QTreeWidgetItem *item);
    void loadIndexFile();
    void insertContents();
    void setupFullTextIndex();
    void showTopic();
    void searchInIndex(const QString &text);
    void toggleContents();
    void toggleIndex();
    void toggleBookmarks();
    void toggleSearch();
    void lastWinClosed();
    void setIndexingProgress(int progress);
    void showListItemMenu(const QPoint &pos);
    void showIndexItemMenu(const QPoint &pos);
    void showTreeItemMenu(const QPoint &pos);
    void insertBookmarks();
    void processEvents();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    friend class ::HelpDialogTest;

    QString cacheFileName(const QString &prefix) const;
    void showDoneMessage();
    void toggleTab(int index);

    // The documentation file parsed, or null after the box that says why not. An existing
    // file's time is added to ageSum first, as docFilesAge() counts it.
    std::unique_ptr<DocuParser> parseDocumentation(const QString &fileName, quint32 *ageSum);

    // Contents.
    void prepareTitleMap();
    void readContentsCache();
    void buildContentsCache();
    QTreeWidgetItem *findContentsItem(QTreeWidgetItem *item, const QString &link) const;
    void openContentsItem();

    // Keyword index.
    void readKeywordIndex();
    void buildKeywordIndex();
    void openKeywordTopic();
    QString chooseKeywordLink(const QString &keyword, QStringList links, bool sorted);

    // Bookmarks. False, after a box naming the file, when the file could not be written.
    bool writeBookmarks();
    void openBookmarkItem();

    // Search tab (HelpDialogSearch.cpp): what initialize() sets up on it.
    void setupSearchPage();

    // Context menus: what the chosen entry does with a link.
    void openInNewTab(const QString &link);
    void openInNewWindow(const QString &link);

    int fadeTimerId = 0;
    Ui::HelpDialogLibObjAssistant form;
    IndexListModel *keywordModel = nullptr;
    QMap<QString, QString> linkTitles;
    bool keywordIndexLoaded = false;
    bool bookmarksLoaded = false;
    bool titlesReady = false;
    bool contentsLoaded = false;
    bool appClosing = false;
    bool keywordIndexLoading = false; // inside loadIndexFile()
    bool fullTextWaiting = false;     // setupFullTextIndex() asked for while it loads
    bool searchWaiting = false;       // startSearch() asked for while the set-up waits
    MainWindow *mainWindow = nullptr;
    Index *textIndex = nullptr;
    QStringList searchTerms;
    QStringList foundDocuments;
    bool doneShown = false;
    ContentsByFile contentsByFile;
    QMenu *itemMenu = nullptr;
    QString cacheDirectory;
    QStringList keywordPages;
    QAction *openHereAction = nullptr;
    QAction *openInWindowAction = nullptr;
    QAction *openInTabAction = nullptr;
};

} // namespace assistantLib
