#pragma once
// The help browser's top-level window: the tabs (TabbedBrowser) in the middle, the navigation
// panel (HelpDialog) docked on the left, the form's menus and tool bars, one Go action per
// documentation set and a Bookmarks menu read from the bookmarks file.
//
// The help entry makes one window at program start, hidden, with the configuration loaded;
// the application's help button shows it. Closing only hides it and saves the settings into
// the configuration (Config::current), which writes them to the settings store. Every window
// made is listed in allWindows. GUI thread only.
//
// Several start pages are queued and loaded one per tick of a 50 ms timer, so the event loop
// keeps running between pages; closing a tab first drops its queued loads (dropPendingLinks).

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "ui_MainWindowLibObjAssistant.h"

class QDockWidget;
class QFont;
class QMenu;
class QPrinter;

namespace assistantLib {

class HelpDialog;
class HelpWindow;
class TabbedBrowser;
struct HelpFontSettings;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    // A file name as the "file:" URL the pages load. Backslashes become slashes and a name
    // starting at the root of a drive becomes a file URL (LocalFileUrl: "file:" + the path, a
    // '#', '%' or '?' in it encoded), with an anchor after the file's own name (as stripAnchor
    // finds it) kept as written; a name that is not a path, "file:" URLs included, stays as it
    // is. Only on Windows, whose file names ignore letter case, is the name lower-cased (its
    // "#anchor" kept as written).
    static QString fileNameToUrl(const QString &name);

    // A new help window at this one's place, showing the link: what Shift and a click on a link
    // do, and the panel's "Abrir ligação em nova janela". This window's settings are saved
    // first, as the new one starts from them.
    MainWindow *openInNewWindow(const QString &link);

    void dropPendingLinks(HelpWindow *page);
    void fillNavigationMenu(QMenu *menu);
    void buildGoActions();
    // The window font goes to every help window, the browser font to this window's pages.
    void applyFontSettings(const HelpFontSettings &settings);
    // The help's window font on this window and its children, not on the rest of the program.
    void applyWindowFont(const QFont &windowFont);

    // Prints the current page on a printer already set up; the print action asks for one.
    void printCurrentPage(QPrinter *printer);
    // Writes the current page as UTF-8 HTML, its images copied into "<name>_images" beside it.
    // False, with nothing half-written, when the page cannot be written. The images that could
    // not be copied keep their names in the page and are listed in imagesNotCopied.
    bool savePage(const QString &fileName, QStringList *imagesNotCopied = nullptr);

    TabbedBrowser *browsers() const { return tabBrowser; }
    HelpDialog *helpDialog() const { return navigationPanel; }
    QDockWidget *sideBar() const { return sideBarDock; }

    static QList<MainWindow *> allWindows;

    Ui_MainWindowLibObjAssistant form;

public slots:
    MainWindow *newWindow();
    void setup();
    void showLink(const QString &link);
    void showLinks(const QStringList &links);
    void saveSettings();
    void updateBookmarkMenu();

private slots:
    void on_actionNewWindow_triggered();
    void on_actionGoHome_triggered();
    void on_actionFilePrint_triggered();
    void on_actionClose_triggered();
    void on_actionHelpWhatsThis_triggered();
    void on_actionHelpAssistant_triggered();
    void on_actionAboutApplication_triggered();
    void on_actionAboutAssistant_triggered();
    void on_actionSaveAs_triggered();
    void on_actionSyncToc_triggered();

public slots:
    // Public, unlike the form's slots above, so that the navigation panel, the link server and
    // the tests can reach them with typed connections.
    void about();
    void setupBookmarkMenu();
    void showBookmark(QAction *action);
    void showLinkFromClient(const QString &link);
    void showQtHelp();
    void showSearchLink(const QString &link, const QStringList &terms);
    void showGoActionLink();
    void updateProfileSettings();
    void backwardAvailable(bool);
    void forwardAvailable(bool);
    void browserTabChanged();
    void copyAvailable(bool yes);
    void updateTabActions(int index);
    void showFontSettingsDialog();

protected:
    void timerEvent(QTimerEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QList<QAction *> goActionList;
    bool setupDone = false;
    TabbedBrowser *tabBrowser = nullptr;
    QMap<QAction *, QString> bookmarkLinks;
    HelpDialog *navigationPanel = nullptr;
    QDockWidget *sideBarDock = nullptr;
    QMap<QAction *, QString> *goActionPages = nullptr;
    // A queued page may go before its tick (its tab closed, the page deleted): the guarded
    // pointer then reads null and the tick passes it over.
    QList<QPair<QPointer<HelpWindow>, QString>> pendingLinks;

    // The separator before the first Go action goes into a Go menu once per run.
    static bool goSeparatorAdded;
};

} // namespace assistantLib
