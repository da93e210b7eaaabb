#pragma once
// The central widget of a help main window: one tab per page (HelpWindow), corner buttons that
// add and close tabs, a context menu on the tab bar and a find bar with type-ahead.
//
// The browser never lets its last tab go: closeTab() refuses it and the tab menu's close
// entries are disabled below two tabs. tabCountChanged() carries the count after every tab
// added through newTab() or closed; makePage() alone emits nothing (the window that calls it
// emits the count itself once its pages are made).

#include <QList>
#include <QString>
#include <QWidget>

#include "ui_TabbedBrowserLibObjAssistant.h"

class QTimer;
class QToolButton;

namespace assistantLib {

class HelpWindow;
class MainWindow;

class TabbedBrowser : public QWidget
{
    Q_OBJECT

public:
    explicit TabbedBrowser(MainWindow *parent);
    ~TabbedBrowser() override;

    // The page of the current tab, null when there is no tab.
    HelpWindow *currentPage() const;
    QList<HelpWindow *> pageList() const;
    // A new page in a new tab that does not become current.
    HelpWindow *makePage();
    void setPageTitle(HelpWindow *page, const QString &title);

    // The tab-bar menu for a point of the tab bar; the caller runs and deletes it. The entries
    // are "New Tab", "Close Tab" and "Close Other Tabs", in that order.
    QMenu *buildTabMenu();
    // What the tab menu's entries do, for a point of the tab bar.
    void closeTabAt(const QPoint &pos);
    void closeOtherTabs(const QPoint &pos);

    bool eventFilter(QObject *watched, QEvent *event) override;

    Ui_TabbedBrowserLibObjAssistant form;
    QTimer *autoHideTimer = nullptr;
    QToolButton *newTabButton = nullptr;
    QToolButton *closeTabButton = nullptr;

signals:
    void tabCountChanged(int count);
    void browserUrlChanged(const QString &link);

public slots:
    void init();
    void forward();
    void backward();
    void setSource(const QString &ref);
    void reload();
    void home();
    void nextTab();
    void previousTab();
    void newTab(const QString &lnk);
    void zoomIn();
    void zoomOut();
    void updateTitle(const QString &title);
    void newTab();
    void transferFocus();
    void initHelpWindow(HelpWindow *win);
    void setup();
    void copy();
    void closeTab();
    void sourceChanged();
    void find();
    void findNext();
    void findPrevious();

private slots:
    void find(const QString &text, bool forward, bool backward);
    void find(const QString &text, bool forward);
    void find(const QString &text);
    void openTabMenu(const QPoint &pos);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    MainWindow *mainWindow;
    // Removes a tab and deletes its page later; its pending load is dropped first.
    void dropTab(int index);
    void tabsClosed();
    void zoomed();
};

} // namespace assistantLib
