// The help main window: set-up from the configuration, start pages, Go actions, bookmarks,
// search marks, Save As, printing, the about boxes, the font dialog and the settings written
// on close. Offscreen, on real pages in a temporary folder.

#include "FontSettingsDialog.h"
#include "HelpDocTree.h"
#include "HelpEntry.h"
#include "HelpLauncher.h"
#include "HelpTestWindow.h"
#include "ModalAnswerer.h"
#include "TestFiles.h"

#include <QAbstractEventDispatcher>
#include <QDialogButtonBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QTimerEvent>
#include <QToolBar>

#include <cstdlib>
#include <functional>

using namespace assistantLib;

namespace {

// Separators appear as "|", so an expected list shows where each separator falls among the action
// texts.
QStringList texts(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

// Save As through its menu action, the file dialog answered with target: the box that follows.
ModalRecord saveThroughTheMenu(HelpTestWindow &t, const QString &target)
{
    // The answerer is made before the action fires, so it records the box that follows the file
    // dialog.
    ModalAnswerer answerer;
    // The file dialog is answered with the target file and accepted, standing in for the user's
    // choice.
    whenModal<QFileDialog>([target](QFileDialog *dialog) {
        dialog->selectFile(target);
        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
    });
    t.window->form.actionSaveAs->trigger();
    // The wait is at most 10 s. If no box comes, an empty record is returned, so the caller's
    // comparisons fail instead of the helper waiting forever.
    if (!QTest::qWaitFor([&answerer] { return !answerer.seen().isEmpty(); }, 10000))
        return ModalRecord();
    return answerer.seen().last();
}

// A file that cannot be opened reads as an empty string, so content checks on it fail.
QString readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Delivers the window's timer events itself, so that whatever happens inside one is known to
// come from it: which timer, and which of that timer's events (counted from 1).
class TimerTicks : public QObject
{
public:
    // This records one timer event: the timer's id and its number among that timer's events.
    struct Tick
    {
        int timer = 0; // none outside a timer event
        int count = 0; // 1 for the timer's first event
    };

    // The filter is removed in the destructor, so the target must outlive this object. In the
    // tests it is declared after the window it watches and is destroyed first.
    explicit TimerTicks(QObject *target) : target(target) { target->installEventFilter(this); }
    ~TimerTicks() override { target->removeEventFilter(this); }

    // This is the event being delivered right now. It is the default Tick (timer 0) outside any
    // timer event.
    Tick current;
    // Events counted per timer id, including the one in progress.
    QMap<int, int> counts; // events delivered, by timer

protected:
    // Only timer events for the target are taken. The count goes up before delivery, so the first
    // event reads 1.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != target || event->type() != QEvent::Timer)
            return false;
        const int id = static_cast<QTimerEvent *>(event)->timerId();
        // The outer tick is saved and restored, so a timer event delivered inside another one is
        // attributed to its own timer, and the outer one is then reported again.
        const Tick outer = current;
        current = {id, ++counts[id]};
        // The event is delivered here and true is returned, so Qt does not deliver it a second
        // time.
        target->event(event);
        current = outer;
        return true;
    }

private:
    QObject *target;
};

// The id of the 50 ms timer that loads the start pages, or 0 while none runs on the window.
int pendingLinksTimer(QObject *window)
{
    // The window's registered timers are searched, and the first one with a 50 ms interval is
    // taken.
    for (const QAbstractEventDispatcher::TimerInfo &info : QAbstractEventDispatcher::instance()->registeredTimers(window))
        if (info.interval == 50)
            return info.timerId;
    return 0;
}

} // namespace

// Each slot builds its own HelpTestWindow over pages in a temporary folder. Modal boxes are
// answered by ModalAnswerer or whenModal, so no slot waits on a user.
class HelpMainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void fileNameToUrl_data();
    void fileNameToUrl();

    void setUpFromTheConfiguration();
    void untitledProfileTakesTheDefaultTitle();
    void goActionsForSetsWithAnIcon();
    void helpMenuOfTheRunningWindow_data();
    void helpMenuOfTheRunningWindow();
    void tabActionsFollowTheTabCount();

    void startPagesLoadOnePerTick();
    void closedTabDropsItsPendingPage();
    void pageGoneWhileTwoBatchesWait_data();
    void pageGoneWhileTwoBatchesWait();
    void missingStartPageTitlesItsOwnTab();
    void emptyLinksWarn();

    void bookmarksMenuReadsTheBookmarksFile();
    void bookmarksMenuWithoutAFile();

    void searchLinkMarksWholeWords();
    void searchLinkReloadsTheShownPage();

    void saveAsCopiesImagesAndRewritesTheirNames();
    void saveAsReportsAPageThatCannotBeWritten();
    void saveAsCancelledWritesNothing();
    void saveAsOverAnEarlierSaveKeepsItsImages();
    void saveAsReportsImagesThatCouldNotBeCopied();

    void printsThePageThroughThePrinter();

    void aboutBoxes_data();
    void aboutBoxes();
    void aboutAssistantBox();

    void fontDialogCancelChangesNothing();
    void fontDialogAcceptedAppliesTheFonts();
    void fontDialogOkWithoutAChangeChangesNothing_data();
    void fontDialogOkWithoutAChangeChangesNothing();
    void windowFontReachesTheHelpWindowsOnly_data();
    void windowFontReachesTheHelpWindowsOnly();

    void closingSavesTheSettingsAndOnlyHides();
};

// Worked examples: "#" in a folder becomes %23, so "C#docs" reads "C%23docs". "%" becomes %25, so
// "a%20b" reads "a%2520b". "?" becomes %3F. A trailing "#Top" after the file name stays an anchor.
void HelpMainWindowTest::fileNameToUrl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    // Letter case is kept on this case-sensitive file system; the anchor as written.
    QTest::newRow("absolute with capitals") << "/srv/Docs/Index.html#Top" << "file:/srv/Docs/Index.html#Top";
    QTest::newRow("plain") << "/a/b.html" << "file:/a/b.html";
    QTest::newRow("backslashes") << "/a\\B\\c.html" << "file:/a/B/c.html";
    QTest::newRow("already a file URL") << "file:/a/B.html" << "file:/a/B.html";
    QTest::newRow("relative") << "help/Page.html" << "help/Page.html";
    QTest::newRow("empty") << "" << "";
    // A folder's name is no URL: what a URL would read as anchor, escape or query is encoded,
    // while the page's own anchor stays one.
    QTest::newRow("'#' in a folder") << "/srv/C#docs/index.html" << "file:/srv/C%23docs/index.html";
    QTest::newRow("'#' in a folder, with an anchor") << "/srv/C#docs/a.html#Top" << "file:/srv/C%23docs/a.html#Top";
    QTest::newRow("'%' in a folder") << "/srv/a%20b/index.html" << "file:/srv/a%2520b/index.html";
    QTest::newRow("'?' in a folder") << "/srv/what?/index.html" << "file:/srv/what%3F/index.html";
    QTest::newRow("blank and accents stay") << "/srv/Ajuda é/a b.html" << "file:/srv/Ajuda é/a b.html";
}

void HelpMainWindowTest::fileNameToUrl()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    // For absolute names without backslashes, the URL is also read back. "/srv/C#docs/a.html#Top"
    // gives the file "/srv/C#docs/a.html", which is the name cut at its last "#".
    // "/srv/C#docs/index.html" has no fragment, so it is compared whole.
    QCOMPARE(MainWindow::fileNameToUrl(name), url);
    // And back: the page the URL loads is the file named.
    if (name.startsWith('/') && !name.contains('\\'))
        QCOMPARE(QUrl(url).toLocalFile(), QUrl(url).hasFragment() ? name.left(name.lastIndexOf('#')) : name);
}

void HelpMainWindowTest::setUpFromTheConfiguration()
{
    HelpDocs icons;
    const QString iconFile = icons.image("app.png", Qt::darkGreen, 32);
    // Configuration entries are given as key and value pairs, and the icon is a real 32-pixel
    // image file.
    HelpTestWindow t({{"title", "Ajuda do Kalvoro"}, {"applicationicon", iconFile}});
    MainWindow *w = t.window.get();

    // The first, empty tab adds its (empty) page title at once.
    QCOMPARE(w->windowTitle(), QString("Ajuda do Kalvoro - "));
    QVERIFY(!w->windowIcon().isNull());
    // The new window is registered in the list of all windows.
    QVERIFY(MainWindow::allWindows.contains(w));
    QCOMPARE(w->centralWidget(), static_cast<QWidget *>(t.tabs()));
    QCOMPARE(t.tabs()->pageList().size(), 1);

    QDockWidget *dock = w->sideBar();
    QCOMPARE(dock->objectName(), QString("sidebar"));
    QCOMPARE(w->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QCOMPARE(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    // The find actions take the platform's standard keys; the View menu gets the window's own menu.
    QCOMPARE(w->form.actionEditFind->shortcut(), QKeySequence(QKeySequence::Find));
    QCOMPARE(w->form.actionEditFindNext->shortcut(), QKeySequence(QKeySequence::FindNext));
    QCOMPARE(w->form.actionEditFindPrev->shortcut(), QKeySequence(QKeySequence::FindPrevious));
    const QList<QAction *> view = w->form.viewMenu->actions();
    // The third entry is the submenu checked below.
    QCOMPARE(view.size(), 3);
    QVERIFY(view.at(2)->menu());
    QCOMPARE(view.at(2)->text(), QObject::tr("&View"));
    // With nothing loaded yet, there is no history and no selection, so back, forward and copy are
    // off.
    QVERIFY(!w->form.actionGoPrevious->isEnabled());
    QVERIFY(!w->form.actionGoNext->isEnabled());
    QVERIFY(!w->form.actionEditCopy->isEnabled());
    // The navigation panel, set up meanwhile, reports its contents loaded.
    QCOMPARE(w->statusBar()->currentMessage(), QString("Done"));

}

// An empty title falls back to the translated default, still followed by the page title separator.
void HelpMainWindowTest::untitledProfileTakesTheDefaultTitle()
{
    HelpTestWindow untitled({{"title", ""}});
    // The page title after " - " is empty because the first tab holds no page.
    QCOMPARE(untitled.window->windowTitle(), QObject::tr("Za Zuverodez by Davirurad") + " - ");
}

void HelpMainWindowTest::goActionsForSetsWithAnIcon()
{
    HelpDocs d;
    const QString icon = d.image("set.png", Qt::blue, 16);
    const QString one = d.page("one/index.html", "One", "<p>one</p>");
    const QString two = d.page("two/index.html", "Two", "<p>two</p>");
    const QString three = d.page("three/index.html", "Three", "<p>three</p>");
    // Only A and C carry an icon. B has none and must get no Go action, although it stands between
    // them.
    const QList<HelpDocSet> sets{{"A set", d.path("one/one.dcf"), one, icon},
                                 {"B set without icon", d.path("three/three.dcf"), three, QString()},
                                 {"C set", d.path("two/two.dcf"), two, icon}};

    // Counts the separators in a menu, so one window's Go menu can be compared with another's.
    auto countSeparators = [](QMenu *menu) {
        int n = 0;
        for (QAction *a : menu->actions())
            n += a->isSeparator();
        return n;
    };

    // The count is taken in the first window, which is the reference for the second.
    int separatorsFirst = 0;
    {
        HelpTestWindow t({}, sets);
        MainWindow *w = t.window.get();
        QCOMPARE(texts(w->form.goActionToolbar->actions()), (QStringList{"A set", "C set"}));
        QVERIFY(!w->form.goActionToolbar->isHidden());
        // The form's separator, then the one before the Go actions.
        const QStringList go = texts(w->form.goMenu->actions());
        QCOMPARE(go.mid(go.size() - 3), (QStringList{"|", "A set", "C set"}));
        separatorsFirst = countSeparators(w->form.goMenu);

        // The action opens its set's index page.
        w->form.goActionToolbar->actions().at(1)->trigger();
        QCOMPARE(t.page()->source().toLocalFile(), two);
    }
    {
        // A later window of the same run gets no second separator before its Go actions.
        HelpTestWindow second({}, sets);
        QCOMPARE(countSeparators(second.window->form.goMenu), separatorsFirst - 1);
        QCOMPARE(texts(second.window->form.goActionToolbar->actions()), (QStringList{"A set", "C set"}));
    }
    {
        // Without any icon there is no Go action and the Go tool bar is hidden.
        HelpTestWindow none({}, {{"B set without icon", d.path("three/three.dcf"), three, QString()}});
        QVERIFY(none.window->form.goActionToolbar->actions().isEmpty());
        QVERIFY(none.window->form.goActionToolbar->isHidden());
    }
}

// With an empty about text there is no about entry, and the menu starts at its separator.
void HelpMainWindowTest::helpMenuOfTheRunningWindow_data()
{
    QTest::addColumn<QString>("aboutMenuText");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("profile names an about page") << "Sobre o Kalvoro"
                                                 << QStringList{"Sobre o Kalvoro", "|", "What's This?"};
    QTest::newRow("no about page") << "" << QStringList{"|", "What's This?"};
}

void HelpMainWindowTest::helpMenuOfTheRunningWindow()
{
    QFETCH(QString, aboutMenuText);
    QFETCH(QStringList, entries);
    HelpTestWindow t({{"aboutmenutext", aboutMenuText}});
    MainWindow *w = t.window.get();
    QCOMPARE(texts(w->form.helpMenu->actions()), entries);

    // The manual, the assistant's about box and Exit are in no menu or tool bar.
    for (QAction *hidden : {w->form.actionHelpAssistant, w->form.actionAboutAssistant, w->form.actionFileExit}) {
        // Every menu and tool bar in the window is searched, nested ones included.
        for (QMenu *menu : w->findChildren<QMenu *>())
            QVERIFY2(!menu->actions().contains(hidden), qPrintable(hidden->objectName() + " in " + menu->title()));
        for (QToolBar *bar : w->findChildren<QToolBar *>())
            QVERIFY(!bar->actions().contains(hidden));
    }
}

// The window is first set to its one-tab state by calling updateTabActions directly.
void HelpMainWindowTest::tabActionsFollowTheTabCount()
{
    HelpTestWindow t;
    MainWindow *w = t.window.get();
    // These three actions need a second tab: with one tab there is no other page to move to or to
    // leave after a close.
    QAction *pageActions[] = {w->form.actionPrevPage, w->form.actionNextPage, w->form.actionClosePage};
    w->updateTabActions(1);
    for (QAction *a : pageActions)
        QVERIFY(!a->isEnabled());
    w->form.actionOpenPage->trigger();
    QCOMPARE(t.tabs()->pageList().size(), 2);
    for (QAction *a : pageActions)
        QVERIFY(a->isEnabled());
    w->form.actionClosePage->trigger();
    QCOMPARE(t.tabs()->pageList().size(), 1);
    for (QAction *a : pageActions)
        QVERIFY(!a->isEnabled());
}

// The spy and the tick recorder are set up before showLinks, so no signal or timer event of the
// load is missed.
void HelpMainWindowTest::startPagesLoadOnePerTick()
{
    HelpTestWindow t;
    const QString a = t.docs.page("a.html", "Page A", "<p>a</p>");
    const QString b = t.docs.page("b.html", "Page B", "<p>b</p>");
    const QString c = t.docs.page("c.html", "Page C", "<p>c</p>");

    QSignalSpy counts(t.tabs(), &TabbedBrowser::tabCountChanged);
    TimerTicks ticks(t.window.get());
    t.window->showLinks({a, b, c});
    const int timer = pendingLinksTimer(t.window.get());
    QVERIFY2(timer != 0, "no 50 ms timer runs on the window");

    // Three tabs at once, none loaded yet; the first keeps the empty tab, titled "...".
    const QList<HelpWindow *> pages = t.tabs()->pageList();
    QCOMPARE(pages.size(), 3);
    // Going from one tab to three emits two signals, for two and then three, since the first empty
    // tab is reused.
    QCOMPARE(counts.size(), 2);
    QCOMPARE(counts.last().at(0).toInt(), 3);
    QCOMPARE(t.tabs()->form.tab->tabText(0), QString("..."));
    struct Load
    {
        HelpWindow *page;
        QString file;
        TimerTicks::Tick tick;
    };
    QList<Load> loads;
    for (HelpWindow *p : pages) {
        QVERIFY(p->source().isEmpty());
        // Each page's load is recorded with the timer event in progress at that moment.
        connect(p, &QTextBrowser::sourceChanged, this,
                [&loads, &ticks, p](const QUrl &url) { loads << Load{p, url.toLocalFile(), ticks.current}; });
    }

    // The timeout is generous, so a slow machine does not fail the slot.
    QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 3, 30000);
    // In queue order, each page in an event of its own of that timer: the first at its first
    // event (none before), then one per event.
    const QStringList files{a, b, c};
    // Page i must come from event i + 1 of the same timer, in the order the links were given.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(loads.at(i).page, pages.at(i));
        QCOMPARE(loads.at(i).file, files.at(i));
        QCOMPARE(loads.at(i).tick.timer, timer);
        QCOMPARE(loads.at(i).tick.count, i + 1);
    }
    // The event that loaded the last page ended the timer.
    QCOMPARE(pendingLinksTimer(t.window.get()), 0);
    // Exactly three events were delivered: none came after the last load.
    QCOMPARE(ticks.counts.value(timer), 3);
    QCOMPARE(t.tabs()->form.tab->tabText(2), QString("Page C"));
}

// The third tab is closed before any timer event, while its page is still waiting to load.
void HelpMainWindowTest::closedTabDropsItsPendingPage()
{
    HelpTestWindow t;
    const QString a = t.docs.page("a.html", "Page A", "<p>a</p>");
    const QString b = t.docs.page("b.html", "Page B", "<p>b</p>");
    const QString c = t.docs.page("c.html", "Page C", "<p>c</p>");
    TimerTicks ticks(t.window.get());
    t.window->showLinks({a, b, c});
    const int timer = pendingLinksTimer(t.window.get());
    QVERIFY(timer != 0);
    QList<HelpWindow *> pages = t.tabs()->pageList();
    QPointer<HelpWindow> third = pages.at(2);
    // closeTab closes the current tab, so the third one is made current first.
    t.tabs()->form.tab->setCurrentIndex(2);
    t.tabs()->closeTab();

    QTRY_COMPARE_WITH_TIMEOUT(pages.at(1)->source().toLocalFile(), b, 30000);
    QCOMPARE(pages.at(0)->source().toLocalFile(), a);
    QTRY_VERIFY(third.isNull());
    // With the closed tab's page dropped from the queue, the second page was the last: its
    // event ended the timer, and nothing is left to load.
    QCOMPARE(pendingLinksTimer(t.window.get()), 0);
    // Only two events happened, one per remaining page.
    QCOMPARE(ticks.counts.value(timer), 2);
    QCOMPARE(t.tabs()->pageList().size(), 2);
}

void HelpMainWindowTest::pageGoneWhileTwoBatchesWait_data()
{
    // Each row removes the first page in a different way: through the tab browser or by deleting
    // it.
    QTest::addColumn<bool>("tabClosed"); // else the page is deleted outright
    QTest::newRow("tab closed") << true;
    QTest::newRow("page deleted") << false;
}

// Two batches queue the empty first tab twice; once that page is gone, no tick may reach it.
void HelpMainWindowTest::pageGoneWhileTwoBatchesWait()
{
    QFETCH(bool, tabClosed);
    HelpTestWindow t;
    const QString a = t.docs.page("a.html", "Page A", "<p>a</p>");
    const QString b = t.docs.page("b.html", "Page B", "<p>b</p>");
    const QString c = t.docs.page("c.html", "Page C", "<p>c</p>");
    const QString d = t.docs.page("d.html", "Page D", "<p>d</p>");
    t.window->showLinks({a, b});
    t.window->showLinks({c, d});
    const QList<HelpWindow *> pages = t.tabs()->pageList();
    // There are three tabs, not four: the second batch reuses the still empty first tab for c, and
    // only d gets a new tab.
    QCOMPARE(pages.size(), 3);
    QPointer<HelpWindow> first = pages.at(0);
    if (tabClosed) {
        t.tabs()->form.tab->setCurrentIndex(0);
        t.tabs()->closeTab();
        QTRY_VERIFY(first.isNull());
    } else {
        // The page is deleted directly, without the tab browser. The browser must still drop it
        // from its page list, as checked at the end.
        delete pages.at(0);
    }

    // d loading into the last tab shows the queue ran to its end without touching the deleted
    // page.
    QTRY_COMPARE_WITH_TIMEOUT(pages.at(2)->source().toLocalFile(), d, 5000);
    QCOMPARE(pages.at(1)->source().toLocalFile(), b);
    QCOMPARE(t.tabs()->pageList(), (QList<HelpWindow *>{pages.at(1), pages.at(2)}));
}

void HelpMainWindowTest::missingStartPageTitlesItsOwnTab()
{
    HelpTestWindow t;
    const QString a = t.docs.page("a.html", "Page A", "<p>a</p>");
    const QString c = t.docs.page("c.html", "Page C", "<p>c</p>");
    // The middle link names a file that does not exist.
    t.window->showLinks({a, t.docs.path("missing.html"), c});
    QTRY_COMPARE_WITH_TIMEOUT(t.tabs()->pageList().at(2)->source().toLocalFile(), c, 5000);
    // The missing page is loaded into the second tab while the first is current.
    QCOMPARE(t.tabs()->form.tab->currentIndex(), 0);
    QCOMPARE(t.tabs()->form.tab->tabText(0), QString("Page A"));
    QCOMPARE(t.tabs()->form.tab->tabText(1), QString("Error..."));
    QVERIFY(t.tabs()->pageList().at(1)->toPlainText().contains("The page could not be found"));
    QCOMPARE(t.tabs()->form.tab->tabText(2), QString("Page C"));
}

// Each warning is declared expected, so the slot fails if either one is not emitted.
void HelpMainWindowTest::emptyLinksWarn()
{
    HelpTestWindow t;
    QTest::ignoreMessage(QtWarningMsg, "MainWindow::showLinks() - Empty link");
    t.window->showLinks({});
    // The empty list adds no tab.
    QCOMPARE(t.tabs()->pageList().size(), 1);
    QTest::ignoreMessage(QtWarningMsg, "The link is empty!");
    t.window->showLink(QString());
}

// The file holds a title line and then a URL line for each bookmark, in UTF-8.
void HelpMainWindowTest::bookmarksMenuReadsTheBookmarksFile()
{
    HelpTestWindow t;
    const QString a = t.docs.page("a.html", "A", "<p>a</p>");
    const QString b = t.docs.page("b.html", "B", "<p>b</p>");
    QDir().mkpath(QDir::homePath() + "/.assistant");
    const QString file = QDir::homePath() + "/.assistant/bookmarks.testdocs";
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QString::fromUtf8("Introdução\n%1\nSegunda\n%2\n")
                    .arg(QUrl::fromLocalFile(a).toString(), QUrl::fromLocalFile(b).toString())
                    .toUtf8());
    }
    // This second window is made after the file exists. The first was made before it, so its menu
    // is refreshed by hand.
    HelpTestWindow other;
    t.window->updateBookmarkMenu();
    for (MainWindow *w : {t.window.get(), other.window.get()})
        QCOMPARE(texts(w->form.bookmarkMenu->actions()),
                 (QStringList{"&Add Bookmark", "|", QString::fromUtf8("Introdução"), "Segunda"}));

    // Index 3 is "Segunda", after the add action, the separator and "Introdução".
    t.window->form.bookmarkMenu->actions().at(3)->trigger();
    QCOMPARE(t.page()->source().toLocalFile(), b);
    QFile::remove(file);
}

void HelpMainWindowTest::bookmarksMenuWithoutAFile()
{
    // The file is removed first, so the menu holds only its fixed entry.
    QFile::remove(QDir::homePath() + "/.assistant/bookmarks.testdocs");
    HelpTestWindow t;
    QCOMPARE(texts(t.window->form.bookmarkMenu->actions()), QStringList{"&Add Bookmark"});
}

// The search terms come in one order while their first hits come in the other.
void HelpMainWindowTest::searchLinkMarksWholeWords()
{
    HelpTestWindow t;
    // "ritmo" comes first in the page, though it is the second term.
    const QString page = t.docs.page("s.html", "S",
                                     "<p>O ritmo da fala.</p><p>tempos e Tempo, o tempo.</p><p>contratempo ritmo</p>");
    QVERIFY(t.load(page));
    t.window->showSearchLink(QUrl::fromLocalFile(page).toString(), {"tempo", "ritmo"});

    QTextDocument *doc = t.page()->document();
    const QString plain = doc->toPlainText();
    // A cursor reports the format of the character before its position, so the cursor is set one
    // past the word's first character.
    auto isRed = [doc](int position) {
        QTextCursor c(doc);
        c.setPosition(position + 1);
        return c.charFormat().foreground().color() == QColor(Qt::red);
    };
    const int firstRitmo = plain.indexOf("ritmo");
    QVERIFY(isRed(firstRitmo));
    QVERIFY(isRed(plain.lastIndexOf("ritmo")));
    // "Tempo" is marked though the term is "tempo", so matching ignores case.
    QVERIFY(isRed(plain.indexOf("Tempo")));
    QVERIFY(isRed(plain.indexOf("tempo,") == -1 ? plain.indexOf("o tempo") + 2 : plain.indexOf("tempo,")));
    // "tempos" and the "tempo" inside "contratempo" stay unmarked, because only whole words are
    // marked.
    QVERIFY(!isRed(plain.indexOf("tempos")));
    QVERIFY(!isRed(plain.indexOf("contratempo") + 6));
    QVERIFY(!isRed(plain.indexOf("fala")));
    // The view ends at the first hit of any term, without a selection.
    QCOMPARE(t.page()->textCursor().position(), firstRitmo + 5);
    QVERIFY(!t.page()->textCursor().hasSelection());
    QVERIFY(!t.page()->scrollLocked);
}

// The file is rewritten after it was shown. The search link must read it anew, not reuse the text
// already on screen.
void HelpMainWindowTest::searchLinkReloadsTheShownPage()
{
    HelpTestWindow t;
    const QString page = t.docs.page("r.html", "R", "<p>antes</p>");
    QVERIFY(t.load(page));
    t.docs.page("r.html", "R", "<p>depois palavra</p>");
    t.window->showSearchLink(QUrl::fromLocalFile(page).toString(), {"nada"});
    QVERIFY(t.page()->toPlainText().contains("depois"));
    // With no hit for "nada", the cursor stays at the start.
    QCOMPARE(t.page()->textCursor().position(), 0);
}

// Two different images share the name logo.png. The first keeps it and the second becomes
// logo-2.png, while the repeated pics/logo.png reuses the first copy.
void HelpMainWindowTest::saveAsCopiesImagesAndRewritesTheirNames()
{
    HelpTestWindow t;
    t.docs.image("pics/logo.png", Qt::red);
    t.docs.image("other/logo.png", Qt::green);
    t.docs.image("pics/chart.png", Qt::blue);
    const QString page = t.docs.page(
        "guide.html", "Guide",
        "<p>x<img src=\"pics/logo.png\">y<img src=\"other/logo.png\">z<img src=\"pics/chart.png\">"
        "<img src=\"pics/missing.png\"><img src=\"pics/\"><img src=\"pics/logo.png\"></p>");
    QVERIFY(t.load(page));
    const QString shownBefore = t.page()->toHtml();

    QTemporaryDir out;
    const QString target = out.path() + "/guide.old.html";
    QVERIFY(t.window->savePage(target));

    // The image folder is named after the page file minus its last suffix: "guide.old.html" gives
    // "guide.old_images".
    const QString images = out.path() + "/guide.old_images";
    QVERIFY(QFileInfo(images).isDir());
    // The list is sorted by name, so logo-2.png comes before logo.png.
    QCOMPARE(QDir(images).entryList(QDir::Files), (QStringList{"chart.png", "logo-2.png", "logo.png"}));
    QCOMPARE(QImage(images + "/logo.png").pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(QImage(images + "/logo-2.png").pixelColor(0, 0), QColor(Qt::green));

    const QString html = readAll(target);
    QVERIFY(html.contains("charset=utf-8") || html.contains("content=\"text/html; charset=utf-8\""));
    // The two references to pics/logo.png both point to one copy.
    QCOMPARE(html.count("src=\"./guide.old_images/logo.png\""), 2);
    QCOMPARE(html.count("src=\"./guide.old_images/logo-2.png\""), 1);
    QCOMPARE(html.count("src=\"./guide.old_images/chart.png\""), 1);
    // What could not be copied keeps its name.
    QVERIFY(html.contains("src=\"pics/missing.png\""));
    QVERIFY(html.contains("src=\"pics/\""));
    // Only the page and its image folder: no temporary file is left.
    QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             (QStringList{"guide.old.html", "guide.old_images"}));
    // The page in the tab is not changed.
    QCOMPARE(t.page()->toHtml(), shownBefore);

    // Saving again over the same files replaces them.
    QVERIFY(t.window->savePage(target));
    QCOMPARE(QDir(images).entryList(QDir::Files), (QStringList{"chart.png", "logo-2.png", "logo.png"}));
}

// savePage is first called directly, then through the menu to see the box.
void HelpMainWindowTest::saveAsReportsAPageThatCannotBeWritten()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("p.html", "P", "<p>p</p>")));
    QTemporaryDir out;
    // A folder that does not exist: nothing can be written there.
    const QString target = out.path() + "/missing/p.html";
    QVERIFY(!t.window->savePage(target));
    QVERIFY(!QFile::exists(target));

    // Through the menu action, the user is told.
    const ModalRecord box = saveThroughTheMenu(t, target);
    QCOMPARE(box.title, QString("Save Page"));
    QCOMPARE(box.text, QString("Cannot open file for writing!"));
    QCOMPARE(box.icon, QMessageBox::Critical);
}

// The file dialog records its caption and proposed file, then is rejected.
void HelpMainWindowTest::saveAsCancelledWritesNothing()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("p.html", "P", "<p>p</p>")));
    QString caption, proposed;
    whenModal<QFileDialog>([&](QFileDialog *dialog) {
        caption = dialog->windowTitle();
        proposed = dialog->selectedFiles().value(0);
        dialog->reject();
    });
    ModalAnswerer answerer;
    t.window->form.actionSaveAs->trigger();
    QCOMPARE(caption, QString::fromUtf8("Guardar página actual..."));
    // The proposed file is the shown page's name.
    QVERIFY2(proposed.endsWith("/p.html"), qPrintable(proposed));
    // A short wait lets any box queued after the cancel appear before the check.
    QTest::qWait(100);
    QVERIFY(answerer.seen().isEmpty());
}

// The second save reads its image from the very copy it is about to overwrite.
void HelpMainWindowTest::saveAsOverAnEarlierSaveKeepsItsImages()
{
    HelpTestWindow t;
    t.docs.image("pics/a.png", Qt::red);
    QVERIFY(t.load(t.docs.page("guide.html", "Guide", "<p><img src=\"pics/a.png\"></p>")));
    QTemporaryDir out;
    const QString target = out.path() + "/guide.html";
    const QString image = out.path() + "/guide_images/a.png";
    QVERIFY(t.window->savePage(target));
    QCOMPARE(QImage(image).pixelColor(0, 0), QColor(Qt::red));

    // The saved page, opened and saved over itself: its image is its own copy's source.
    QVERIFY(t.load(target));
    QVERIFY(t.window->savePage(target));
    QCOMPARE(QImage(image).pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(readAll(target).count("src=\"./guide_images/a.png\""), 1);
    // Saving over itself adds no renamed duplicate.
    QCOMPARE(QDir(out.path() + "/guide_images").entryList(QDir::Files), QStringList{"a.png"});
}

// A folder standing at the copy's path makes only that image fail to copy.
void HelpMainWindowTest::saveAsReportsImagesThatCouldNotBeCopied()
{
    HelpTestWindow t;
    t.docs.image("pics/a.png", Qt::red);
    const QString blocked = t.docs.image("pics/b.png", Qt::blue);
    QVERIFY(t.load(t.docs.page("p.html", "P", "<p><img src=\"pics/a.png\"><img src=\"pics/b.png\"></p>")));
    QTemporaryDir out;
    const QString target = out.path() + "/p.html";
    // A folder stands where the copy of b.png would go.
    QVERIFY(QDir().mkpath(out.path() + "/p_images/b.png"));

    const ModalRecord box = saveThroughTheMenu(t, target);
    QCOMPARE(box.title, QString("Save Page"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    // The warning names the source that could not be copied, and not the one that was copied.
    QVERIFY2(box.text.contains(blocked), qPrintable(box.text));
    QVERIFY2(!box.text.contains("a.png"), qPrintable(box.text));

    // The page is written; the image that could not be copied keeps the name it had.
    const QString html = readAll(target);
    QVERIFY(html.contains("src=\"./p_images/a.png\""));
    QVERIFY(html.contains("src=\"pics/b.png\""));
    QCOMPARE(QImage(out.path() + "/p_images/a.png").pixelColor(0, 0), QColor(Qt::red));
}

// The page is printed to a PDF file, so no printer is needed.
void HelpMainWindowTest::printsThePageThroughThePrinter()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("p.html", "P", "<h1>Impressão</h1><p>texto</p>")));
    QTemporaryDir out;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out.path() + "/page.pdf");
    t.window->printCurrentPage(&printer);
    QFile pdf(out.path() + "/page.pdf");
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The file must start with the PDF header and hold more than the header alone.
    QVERIFY(pdf.read(5) == "%PDF-");
    QVERIFY(pdf.size() > 500);
}

// %1 stands for the test's docs folder. Rows with an empty text have only their title checked.
void HelpMainWindowTest::aboutBoxes_data()
{
    QTest::addColumn<QString>("aboutUrl");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("about_qt") << "about_qt" << "Za Zuverodez" << "";
    QTest::newRow("file: page") << "file:%1/about.html" << "Sobre o Kalvoro" << "<p>Kalvoro 1.0</p>";
    QTest::newRow("plain path") << "%1/about.html" << "Sobre o Kalvoro" << "<p>Kalvoro 1.0</p>";
    QTest::newRow("missing page") << "file:%1/none.html" << "Sobre o Kalvoro"
                                  << QString::fromUtf8("Não foi possível abrir o ficheiro acerca do conteúdo: '%1/none.html'");
    // Past what memory holds (damaged on disk; sparse): said like a page that cannot be read.
    QTest::newRow("page over 2 GiB") << "file:%1/huge.html" << "Sobre o Kalvoro"
                                     << QString::fromUtf8("Não foi possível abrir o ficheiro acerca do conteúdo: '%1/huge.html'");
}

void HelpMainWindowTest::aboutBoxes()
{
    QFETCH(QString, aboutUrl);
    QFETCH(QString, title);
    QFETCH(QString, text);
    HelpDocs d;
    {
        QFile f(d.path("about.html"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<p>Kalvoro 1.0</p>");
    }
    // The sparse file takes little disk space but reports a size above 2 GiB.
    QVERIFY(TestFiles::writeSparse(d.path("huge.html"), TestFiles::overTwoGiB));
    // Only URLs that contain %1 are given the folder, so "about_qt" stays as it is.
    const QString url = aboutUrl.contains("%1") ? aboutUrl.arg(d.dir.path()) : aboutUrl;
    HelpTestWindow t({{"aboutmenutext", "Sobre o Kalvoro"}, {"abouturl", url}});
    ModalAnswerer answerer;
    t.window->form.actionAboutApplication->trigger();
    QTRY_VERIFY(!answerer.seen().isEmpty());
    QCOMPARE(answerer.seen().first().title, title);
    if (!text.isEmpty()) {
        QCOMPARE(answerer.seen().first().text, text.arg(d.dir.path()));
        QCOMPARE(answerer.seen().first().icon, QMessageBox::NoIcon);
        // The about page's folder is added to the aboutImages search path, where images in the
        // about text are looked up.
        QVERIFY(QDir::searchPaths("aboutImages").contains(QDir::cleanPath(d.dir.path())));
    }
}

void HelpMainWindowTest::aboutAssistantBox()
{
    HelpTestWindow t;
    ModalAnswerer answerer;
    // The slot is called by name because its action sits in no menu or tool bar.
    QMetaObject::invokeMethod(t.window.get(), "on_actionAboutAssistant_triggered");
    QTRY_VERIFY(!answerer.seen().isEmpty());
    const ModalRecord &box = answerer.seen().first();
    QCOMPARE(box.title, QString("Assistente"));
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QVERIFY(box.text.contains("<h3>Assistente</h3>"));
    QVERIFY(box.text.contains("Version 4.3.4 "));
    QVERIFY(box.text.contains(":/davirurad/assistant/images/assistant-128.png"));
}

void HelpMainWindowTest::fontDialogCancelChangesNothing()
{
    HelpTestWindow t;
    t.config->browserPointSize = 11.5;
    t.config->fontSettings.browserFont = QFont("DejaVu Sans", 11);
    const HelpFontSettings before = t.config->fonts();
    // The group box is toggled before the dialog is rejected, so there is a change for Cancel to
    // throw away.
    whenModal<QDialog>([](QDialog *dialog) {
        if (auto *panel = dialog->findChild<QGroupBox *>())
            panel->setChecked(!panel->isChecked());
        dialog->reject();
    });
    t.window->form.actionEditFont_Settings->trigger();
    QCOMPARE(t.config->browserPointSize, 11.5);
    QCOMPARE(t.config->fontSettings.browserFont, before.browserFont);
    QCOMPARE(t.config->fontSettings.useBrowserFont, before.useBrowserFont);
    QCOMPARE(t.config->fontSettings.useWindowFont, before.useWindowFont);
}

void HelpMainWindowTest::fontDialogAcceptedAppliesTheFonts()
{
    HelpTestWindow t;
    t.config->fontSettings.browserFont = QFont("DejaVu Serif", 16);
    t.config->fontSettings.useBrowserFont = true;
    // A second tab is opened, so the fonts must reach more than one page.
    t.window->form.actionOpenPage->trigger();
    whenModal<QDialog>([](QDialog *dialog) { dialog->accept(); });
    t.window->form.actionEditFont_Settings->trigger();
    QCOMPARE(t.config->fontSettings.browserFont.family(), QString("DejaVu Serif"));
    // The point size follows the chosen browser font's 16 points.
    QCOMPARE(t.config->browserPointSize, 16.0);
    for (HelpWindow *page : t.tabs()->pageList())
        QCOMPARE(page->font().family(), QString("DejaVu Serif"));
    // Nothing is written until the window closes.
    QVERIFY(!QSettings().contains("4.3/FontSize") || QSettings().value("4.3/FontSize").toDouble() != 16.0);
    // The application font is reset, so later slots start from the default.
    QApplication::setFont(QFont());
}

void HelpMainWindowTest::fontDialogOkWithoutAChangeChangesNothing_data()
{
    // The number of zoom steps: positive zooms in, negative zooms out.
    QTest::addColumn<int>("zoom");
    QTest::newRow("not zoomed") << 0;
    QTest::newRow("zoomed in") << 1;
    QTest::newRow("zoomed in twice") << 2;
    QTest::newRow("zoomed out") << -1;
}

// The program's interface font, a family of another name than the installed one it stands for,
// on the pages as a first start leaves it; zoomed through the View menu's actions, then the
// font dialog accepted as it opened.
void HelpMainWindowTest::fontDialogOkWithoutAChangeChangesNothing()
{
    QFETCH(int, zoom);
    const QFont applicationFont = QApplication::font();
    // With this substitution the family "Tahoma" is drawn with another face, so the name and the
    // face differ.
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans Narrow"));
    const QFont interfaceFont(QStringLiteral("Tahoma"), 8);
    QApplication::setFont(interfaceFont);
    // The destructor restores the application font even when a failed check ends the slot early.
    struct RestoreFont
    {
        QFont font;
        ~RestoreFont() { QApplication::setFont(font); }
    } restore{applicationFont};

    HelpTestWindow t;
    t.config->fontSettings.browserFont = interfaceFont;
    t.config->fontSettings.windowFont = interfaceFont;
    t.config->browserPointSize = interfaceFont.pointSizeF();
    t.window->form.actionOpenPage->trigger();
    QVERIFY(t.load(t.docs.page("f.html", "F", "<h1>Heading</h1><p>Text</p>")));
    for (int i = 0; i < std::abs(zoom); ++i)
        (zoom > 0 ? t.window->form.actionZoomIn : t.window->form.actionZoomOut)->trigger();

    const QFont pageFont = t.page()->font();
    QFont heading = pageFont;
    heading.setBold(true);
    // The bold face actually used is recorded, to catch a change in the face the substitution
    // resolves to.
    const QString headingFace = QFontInfo(heading).family();
    const HelpFontSettings before = t.config->fonts();
    const qreal pointSize = t.config->browserPointSize;
    // Each zoom step is one point, so two steps in give 10 and one step out gives 7.
    QCOMPARE(pageFont.pointSizeF(), 8.0 + zoom);

    whenModal<FontSettingsDialog>([](FontSettingsDialog *dialog) {
        // Ok is clicked on the dialog exactly as it opened.
        dialog->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    t.window->form.actionEditFont_Settings->trigger();

    // QFont has no printed form of its own in a failed comparison: its description does.
    QCOMPARE(t.page()->font().toString(), pageFont.toString());
    QCOMPARE(t.page()->font(), pageFont);
    heading = t.page()->font();
    heading.setBold(true);
    QCOMPARE(QFontInfo(heading).family(), headingFace);
    QCOMPARE(t.config->browserPointSize, pointSize);
    QCOMPARE(t.config->fontSettings.browserFont.toString(), before.browserFont.toString());
    QCOMPARE(t.config->fontSettings.windowFont.toString(), before.windowFont.toString());
    QCOMPARE(t.config->fontSettings.useBrowserFont, before.useBrowserFont);
    QCOMPARE(t.config->fontSettings.useWindowFont, before.useWindowFont);
}

void HelpMainWindowTest::windowFontReachesTheHelpWindowsOnly_data()
{
    // The font either comes from settings read at start or is applied through the font dialog.
    QTest::addColumn<bool>("stored");
    QTest::newRow("chosen in the font dialog") << false;
    QTest::newRow("stored by an earlier run") << true;
}

// The help's window font is for the help's windows: the rest of the program keeps its own.
void HelpMainWindowTest::windowFontReachesTheHelpWindowsOnly()
{
    QFETCH(bool, stored);
    // Settings are cleared first, so only the row's own font setting exists.
    QSettings().clear();
    const QFont applicationFont = QApplication::font();
    // Widgets of the rest of the program, there before the help window.
    QWidget elsewhere;
    QDialog dialogElsewhere;
    // The other widgets are polished before any help window exists, so they already hold the
    // application font.
    elsewhere.ensurePolished();
    dialogElsewhere.ensurePolished();
    const QFont helpFont(QStringLiteral("DejaVu Serif"), 11);
    QList<MainWindow *> helpWindows;
    std::unique_ptr<HelpTestWindow> made;
    std::unique_ptr<HelpLauncher> launcher;
    std::unique_ptr<MainWindow> second;
    QTemporaryDir docs;
    if (stored) {
        QSettings settings;
        settings.setValue("4.3/windowfont", helpFont);
        settings.setValue("4.3/usewindowfont", true);
        settings.sync();
        const QByteArray profile = QFile::encodeName(HelpDocTree::writeProfile(docs.path(), "fonts"));
        launcher.reset(new HelpLauncher(nullptr, QLocale::Portuguese, profile.constData()));
        QVERIFY(helpWindow);
        helpWindows << helpWindow;
    } else {
        made.reset(new HelpTestWindow);
        // A second window, open while the dialog is accepted, must receive the font too.
        second.reset(new MainWindow);
        made->config->fontSettings.windowFont = helpFont;
        made->config->fontSettings.useWindowFont = true;
        whenModal<QDialog>([](QDialog *dialog) { dialog->accept(); });
        made->window->form.actionEditFont_Settings->trigger();
        helpWindows << made->window.get() << second.get();
    }
    for (MainWindow *w : helpWindows) {
        QCOMPARE(w->font().family(), helpFont.family());
        QCOMPARE(w->font().pointSize(), 11);
        // Menus are windows of their own, the ones the window makes as it sets up too (queued
        // at its making, run here at once).
        w->setup();
        for (QMenu *menu : w->findChildren<QMenu *>())
            QVERIFY2(menu->font().family() == helpFont.family(), qPrintable(menu->title()));
    }
    // Neither the application font nor the font of any other widget changes.
    QCOMPARE(QApplication::font(), applicationFont);
    for (QWidget *other : {&elsewhere, static_cast<QWidget *>(&dialogElsewhere)}) {
        QCOMPARE(other->font(), applicationFont);
        QCOMPARE(QApplication::font(other), applicationFont);
    }

    // The windows are destroyed before the help browser is closed, and settings are cleared last.
    second.reset();
    made.reset();
    if (launcher)
        closeHelpBrowser();
    QSettings().clear();
}

void HelpMainWindowTest::closingSavesTheSettingsAndOnlyHides()
{
    // Settings start empty, so every key read below was written by the close.
    QSettings().clear();
    HelpTestWindow t;
    const QString a = t.docs.page("a.html", "A", "<p>a</p>");
    const QString b = t.docs.page("b.html", "B", "<p>b</p>");
    QVERIFY(t.load(a));
    t.tabs()->newTab(QUrl::fromLocalFile(b).toString());
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    // Closing hides the window, writes the settings and leaves the window object alive.
    t.window->form.actionClose->trigger();
    QVERIFY(t.window->isHidden());

    QSettings settings;
    QVERIFY(!settings.value("4.3/windowGeometry").toByteArray().isEmpty());
    QVERIFY(!settings.value("4.3/MainWindowState").toByteArray().isEmpty());
    // The open pages are stored under the profile's key as file URLs, in tab order.
    QCOMPARE(settings.value("4.3/Profile/testdocs/Source").toStringList(),
             (QStringList{QUrl::fromLocalFile(a).toString(), QUrl::fromLocalFile(b).toString()}));

    // Shown again, it keeps its pages.
    t.window->show();
    // Shown again, the window still holds both tabs.
    QCOMPARE(t.tabs()->pageList().size(), 2);
    QCOMPARE(t.tabs()->pageList().at(1)->source().toLocalFile(), b);
}

QTEST_MAIN(HelpMainWindowTest)
#include "HelpMainWindowTest.moc"
