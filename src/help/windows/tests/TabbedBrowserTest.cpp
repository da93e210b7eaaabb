// The tab browser: tabs that never drop the last one, the tab menu, titles, zoom and the find
// bar with its type-ahead. Offscreen, on real pages in a temporary folder.

#include "HelpTestWindow.h"
#include "PopupChooser.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

using namespace assistantLib;

// Each test builds its own HelpTestWindow with pages in its own temporary folder, so tabs, find
// text and timers never carry over from one test to the next.
class TabbedBrowserTest : public QObject
{
    Q_OBJECT

private slots:
    void formOfTheBrowser();
    void theLastTabStays();
    void newTabCopiesTheCurrentPage();
    void tabMenuClosesTheTabUnderThePointer();
    void closeOtherTabsKeepsTheTabUnderThePointer();
    void closeOtherTabsWithNoTabUnderThePointerClosesNothing();
    void tabMenuEntriesDoWhatTheySay();
    void pageTitles_data();
    void pageTitles();
    void switchingTabsTakesTheUntrimmedTitle();
    void zoomSetsTheBrowserFont();
    void zoomStaysWithinTheDialogsSizes();

    void findWrapsAndMarksNotFound();
    void findPreviousGoesBackAndWrapsToTheEnd();
    void typeAheadOpensTheBar_data();
    void typeAheadOpensTheBar();
    void typingWhileTheBarIsOpen();
    void barHidesFiveSecondsAfterAnUnfocusedSearch();
    void pageChangeHidesTheBar();

private:
    // Returns the centre of a tab's rectangle in the tab bar's coordinates, the kind of point that
    // closeTabAt, closeOtherTabs and the bar's context-menu signal take.
    QPoint tabCentre(TabbedBrowser *tabs, int index)
    {
        return tabs->form.tab->findChild<QTabBar *>()->tabRect(index).center();
    }
};

// Checks the browser's state right after the window is made, before any page is loaded or any
// search is run.
void TabbedBrowserTest::formOfTheBrowser()
{
    HelpTestWindow t;
    TabbedBrowser *tabs = t.tabs();
    QCOMPARE(tabs->objectName(), QString("TabbedBrowserLibObjAssistant"));
    QVERIFY(tabs->form.frameFind->isHidden());
    QVERIFY(tabs->form.labelWrapped->isHidden());
    QCOMPARE(tabs->form.toolPrevious->text(), QString("Previous"));
    QCOMPARE(tabs->form.toolNext->text(), QString("Next"));
    QCOMPARE(tabs->form.checkCase->text(), QString("Case Sensitive"));
    QCOMPARE(tabs->form.checkWholeWords->text(), QString("Whole words"));
    QCOMPARE(tabs->newTabButton->toolTip(), QString("Add page"));
    QCOMPARE(tabs->closeTabButton->toolTip(), QString("Close page"));
    QCOMPARE(tabs->form.tab->cornerWidget(Qt::TopLeftCorner), static_cast<QWidget *>(tabs->newTabButton));
    QCOMPARE(tabs->form.tab->cornerWidget(Qt::TopRightCorner), static_cast<QWidget *>(tabs->closeTabButton));
    // The find bar's auto-hide is a single 5000 ms shot; barHidesFiveSecondsAfterAnUnfocusedSearch
    // relies on both the interval and the single shot.
    QCOMPARE(tabs->autoHideTimer->interval(), 5000);
    QVERIFY(tabs->autoHideTimer->isSingleShot());
    // The form's "Untitled" page is gone; the first page is the window's.
    QCOMPARE(tabs->form.tab->count(), 1);
    QVERIFY(tabs->currentPage());
}

void TabbedBrowserTest::theLastTabStays()
{
    HelpTestWindow t;
    TabbedBrowser *tabs = t.tabs();
    QSignalSpy counts(tabs, &TabbedBrowser::tabCountChanged);
    // With one tab the close button is disabled, and closeTab does nothing: the count stays 1 and
    // tabCountChanged is not emitted.
    QVERIFY(!tabs->closeTabButton->isEnabled());
    tabs->closeTab();
    QCOMPARE(tabs->form.tab->count(), 1);
    QVERIFY(counts.isEmpty());

    std::unique_ptr<QMenu> menu(tabs->buildTabMenu());
    const QList<QAction *> entries = menu->actions();
    // The menu holds New Tab and then two more entries, both disabled while only one tab is left.
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0)->text(), QString("New Tab"));
    QVERIFY(entries.at(0)->isEnabled());
    QVERIFY(!entries.at(1)->isEnabled());
    QVERIFY(!entries.at(2)->isEnabled());
    // Even asked directly, the menu's close entries leave the last tab.
    tabs->closeTabAt(tabCentre(tabs, 0));
    tabs->closeOtherTabs(tabCentre(tabs, 0));
    QCOMPARE(tabs->form.tab->count(), 1);
}

void TabbedBrowserTest::newTabCopiesTheCurrentPage()
{
    HelpTestWindow t;
    const QString a = t.docs.page("a.html", "A", "<p>a</p>");
    QVERIFY(t.load(a));
    HelpWindow *first = t.page();
    QSignalSpy counts(t.tabs(), &TabbedBrowser::tabCountChanged);
    t.tabs()->newTab();
    QCOMPARE(counts.size(), 1);
    // The signal carries the new tab count, here 2.
    QCOMPARE(counts.first().at(0).toInt(), 2);
    QVERIFY(t.page() != first);
    // The new tab is current and shows the same file as the first tab.
    QCOMPARE(t.page()->source().toLocalFile(), a);
    QVERIFY(t.tabs()->closeTabButton->isEnabled());

    // A null link on an empty page opens an empty tab, not a "not found" one.
    HelpTestWindow empty;
    empty.tabs()->newTab();
    QCOMPARE(empty.tabs()->form.tab->count(), 2);
    // A page with no title is labelled "...", as in the no-title row of pageTitles.
    QVERIFY(empty.page()->source().isEmpty());
    QCOMPARE(empty.tabs()->form.tab->tabText(1), QString("..."));
}

void TabbedBrowserTest::tabMenuClosesTheTabUnderThePointer()
{
    HelpTestWindow t;
    TabbedBrowser *tabs = t.tabs();
    tabs->newTab();
    tabs->newTab();
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    HelpWindow *middle = tabs->pageList().at(1);
    QSignalSpy counts(tabs, &TabbedBrowser::tabCountChanged);
    // Closing by position removes the middle tab of three even though the last one is current; the
    // single signal carries the count 2.
    tabs->closeTabAt(tabCentre(tabs, 1));
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().at(0).toInt(), 2);
    QVERIFY(!tabs->pageList().contains(middle));
    QVERIFY(tabs->closeTabButton->isEnabled());
    // With only one tab left, the close button is disabled again.
    tabs->closeTabAt(tabCentre(tabs, 0));
    QCOMPARE(counts.last().at(0).toInt(), 1);
    QVERIFY(!tabs->closeTabButton->isEnabled());
    // Nothing under the pointer: nothing happens.
    tabs->newTab();
    counts.clear();
    // The point (-50, -50) lies outside every tab.
    tabs->closeTabAt(QPoint(-50, -50));
    QCOMPARE(tabs->form.tab->count(), 2);
    QVERIFY(counts.isEmpty());
}

void TabbedBrowserTest::closeOtherTabsKeepsTheTabUnderThePointer()
{
    HelpTestWindow t;
    TabbedBrowser *tabs = t.tabs();
    for (int i = 0; i < 4; ++i)
        tabs->newTab();
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    HelpWindow *third = tabs->pageList().at(2);
    // The QPointer turns null when the closed page object is deleted, and the check at the end
    // waits for that.
    QPointer<HelpWindow> first = tabs->pageList().at(0);
    QSignalSpy counts(tabs, &TabbedBrowser::tabCountChanged);
    // There are five tabs, the window's own and four new ones; keeping index 2 closes four at
    // once, yet tabCountChanged is emitted only once, with 1.
    tabs->closeOtherTabs(tabCentre(tabs, 2));
    QCOMPARE(tabs->pageList(), QList<HelpWindow *>{third});
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().at(0).toInt(), 1);
    QVERIFY(!tabs->closeTabButton->isEnabled());
    // Closed pages are deleted later.
    QTRY_VERIFY(first.isNull());
}

void TabbedBrowserTest::closeOtherTabsWithNoTabUnderThePointerClosesNothing()
{
    HelpTestWindow t;
    TabbedBrowser *tabs = t.tabs();
    tabs->newTab();
    tabs->newTab();
    QSignalSpy counts(tabs, &TabbedBrowser::tabCountChanged);
    tabs->closeOtherTabs(QPoint(-50, -50));
    // The window's tab and the two new ones all stay.
    QCOMPARE(tabs->form.tab->count(), 3);
    QVERIFY(counts.isEmpty());
}

// The menu the tab bar opens on a right click, each entry chosen as a user does.
void TabbedBrowserTest::tabMenuEntriesDoWhatTheySay()
{
    HelpTestWindow t;
    TabbedBrowser *tabs = t.tabs();
    for (int i = 0; i < 3; ++i)
        tabs->newTab();
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    QTabBar *bar = tabs->form.tab->findChild<QTabBar *>();
    // onNextPopup hooks the next popup so that it picks the entry by its text; emitting the bar's
    // customContextMenuRequested then opens the tab menu at that point, as a right click would.
    const auto choose = [bar](const QString &entry, const QPoint &at) {
        onNextPopup([entry](QWidget *w) { chooseMenuEntry(w, entry); });
        emit bar->customContextMenuRequested(at);
    };
    QSignalSpy counts(tabs, &TabbedBrowser::tabCountChanged);

    // "Close Tab" closes the tab under the pointer, not the current one.
    tabs->form.tab->setCurrentIndex(3);
    HelpWindow *second = tabs->pageList().at(1);
    choose("Close Tab", tabCentre(tabs, 1));
    QCOMPARE(tabs->form.tab->count(), 3);
    QVERIFY(!tabs->pageList().contains(second));
    QCOMPARE(counts.last().at(0).toInt(), 3);

    // "Close Other Tabs" keeps only the tab under the pointer.
    HelpWindow *first = tabs->pageList().at(0);
    choose("Close Other Tabs", tabCentre(tabs, 0));
    QCOMPARE(tabs->pageList(), QList<HelpWindow *>{first});
    QCOMPARE(counts.last().at(0).toInt(), 1);

    // "New Tab" adds one.
    choose("New Tab", tabCentre(tabs, 0));
    QCOMPARE(tabs->form.tab->count(), 2);
    QCOMPARE(counts.last().at(0).toInt(), 2);
    dropPopupWatchers();
}

void TabbedBrowserTest::pageTitles_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("tabText");
    // Only the "Qt 4.3: " prefix is cut; the same kind of prefix with another version stays in the
    // tab text.
    QTest::newRow("toolkit prefix") << "Qt 4.3: QWidget" << "QWidget";
    QTest::newRow("other version kept") << "Qt 4.4: QWidget" << "Qt 4.4: QWidget";
    QTest::newRow("no title") << "" << "...";
    // Blanks around a title are trimmed for the tab.
    QTest::newRow("trimmed") << "  Atraso da voz  " << "Atraso da voz";
    QTest::newRow("accents") << QString::fromUtf8("Introdução") << QString::fromUtf8("Introdução");
}

void TabbedBrowserTest::pageTitles()
{
    QFETCH(QString, title);
    QFETCH(QString, tabText);
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("p.html", title, "<p>x</p>")));
    QCOMPARE(t.tabs()->form.tab->tabText(0), tabText);
    // The window title ends with the tab text, so it is trimmed and cut in the same way.
    QCOMPARE(t.window->windowTitle(), "Kalvoro Help - " + tabText);
}

void TabbedBrowserTest::switchingTabsTakesTheUntrimmedTitle()
{
    HelpTestWindow t;
    // The title "  Primeira " has blanks on both sides, while the tab shows it trimmed.
    QVERIFY(t.load(t.docs.page("a.html", "  Primeira ", "<p>a</p>")));
    t.docs.page("b.html", "Segunda", "<p>b</p>");
    // newTab with a URL opens b.html in a new tab and makes it current, so the window title
    // follows it.
    t.tabs()->newTab(t.docs.url("b.html"));
    QCOMPARE(t.window->windowTitle(), QString("Kalvoro Help - Segunda"));
    t.tabs()->previousTab();
    // Back on the first tab, the window title takes documentTitle as it stands, blanks included,
    // unlike the tab text.
    QCOMPARE(t.window->windowTitle(), t.page()->documentTitle().prepend("Kalvoro Help - "));
    QVERIFY(t.window->windowTitle().endsWith("Primeira "));
    // previousTab and nextTab stop at the ends instead of wrapping: the index stays 0 at the start
    // and 1 at the end of two tabs.
    t.tabs()->previousTab(); // nothing before the first
    QCOMPARE(t.tabs()->form.tab->currentIndex(), 0);
    t.tabs()->nextTab();
    t.tabs()->nextTab(); // nothing after the last
    QCOMPARE(t.tabs()->form.tab->currentIndex(), 1);
}

void TabbedBrowserTest::zoomSetsTheBrowserFont()
{
    // The settings are cleared so that no stored font size is left from an earlier run, since the
    // check at the end relies on that.
    QSettings().clear();
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("z.html", "Z", "<p>z</p>")));
    t.page()->setFont(QFont("DejaVu Sans", 10));
    // It is set to false so the test can see the zoom turn it back on.
    t.config->fontSettings.useBrowserFont = false;

    t.window->form.actionZoomIn->trigger();
    // One step in grows the page font above 10 points, and the same size goes into
    // browserPointSize and the browser font.
    const qreal larger = t.page()->font().pointSizeF();
    QVERIFY(larger > 10);
    QCOMPARE(t.config->browserPointSize, larger);
    QVERIFY(t.config->fontSettings.useBrowserFont);
    QCOMPARE(t.config->fontSettings.browserFont.pointSizeF(), larger);

    // Two steps out from the larger size land below the starting 10 points.
    t.window->form.actionZoomOut->trigger();
    t.window->form.actionZoomOut->trigger();
    const qreal smaller = t.page()->font().pointSizeF();
    QVERIFY(smaller < 10);
    QCOMPARE(t.config->browserPointSize, smaller);
    QCOMPARE(t.config->fontSettings.browserFont.pointSizeF(), smaller);
    // Nothing is written to the settings store until the window closes.
    QVERIFY(!QSettings().contains("4.3/FontSize"));
}

// The zoom makes only sizes that the help takes back at its next start: those the font dialog
// offers (6 to 72 points for a scalable face).
void TabbedBrowserTest::zoomStaysWithinTheDialogsSizes()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("z.html", "Z", "<p>z</p>")));
    // At each bound the outward step leaves the size as it is, and the inward step moves it by one
    // point: 72 to 71, and 6 to 7.
    for (const int size : {72, 6}) {
        t.page()->setFont(QFont("DejaVu Sans", size));
        t.config->browserPointSize = size;
        QAction *outward = size == 72 ? t.window->form.actionZoomIn : t.window->form.actionZoomOut;
        QAction *inward = size == 72 ? t.window->form.actionZoomOut : t.window->form.actionZoomIn;
        outward->trigger();
        QCOMPARE(t.page()->font().pointSizeF(), qreal(size));
        QCOMPARE(t.config->browserPointSize, qreal(size));
        inward->trigger();
        QCOMPARE(t.page()->font().pointSizeF(), qreal(size == 72 ? 71 : 7));
        // isChoosable confirms that the font the zoom left behind is one the font dialog offers.
        QVERIFY(HelpFontSettings::isChoosable(t.config->fontSettings.browserFont));
    }
}

void TabbedBrowserTest::findWrapsAndMarksNotFound()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("f.html", "F", "<p>voz um</p><p>voz dois</p>")));
    TabbedBrowser *tabs = t.tabs();
    const QString plain = t.page()->toPlainText();
    // first and second are the offsets of the two occurrences of voz in the page's plain text; the
    // selection is checked against them.
    const int first = plain.indexOf("voz"), second = plain.lastIndexOf("voz");

    tabs->form.editFind->setText("voz");
    // The first findNext also opens the hidden find bar.
    tabs->findNext();
    QVERIFY(!tabs->form.frameFind->isHidden());
    QCOMPARE(t.page()->textCursor().selectionStart(), first);
    QVERIFY(tabs->form.labelWrapped->isHidden());
    tabs->findNext();
    QCOMPARE(t.page()->textCursor().selectionStart(), second);
    // The third search runs past the end, goes back to the first voz and shows the wrapped label,
    // while the line stays white because there is a match.
    tabs->findNext();
    QCOMPARE(t.page()->textCursor().selectionStart(), first);
    QVERIFY(!tabs->form.labelWrapped->isHidden());
    QCOMPARE(tabs->form.editFind->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));

    // Absent: the line turns red, the selection is dropped and the cursor stays at its end.
    const int end = t.page()->textCursor().selectionEnd();
    tabs->form.editFind->setText("ausente");
    tabs->findNext();
    // The red is exactly 255, 102, 102, and a failed search also hides the wrapped label.
    QCOMPARE(tabs->form.editFind->palette().color(QPalette::Active, QPalette::Base), QColor(255, 102, 102));
    QVERIFY(!t.page()->textCursor().hasSelection());
    QCOMPARE(t.page()->textCursor().position(), end);
    QVERIFY(tabs->form.labelWrapped->isHidden());

    // Letter case and whole words follow the boxes.
    tabs->form.editFind->setText("VOZ");
    tabs->form.checkCase->setChecked(true);
    // With Case Sensitive checked, VOZ matches nothing, because the page has voz only in lower
    // case.
    tabs->findNext();
    QVERIFY(!t.page()->textCursor().hasSelection());
    tabs->form.checkCase->setChecked(false);
    tabs->form.checkWholeWords->setChecked(true);
    tabs->form.editFind->setText("vo");
    // With Whole words checked, vo is only part of voz, so it finds nothing.
    tabs->findNext();
    QVERIFY(!t.page()->textCursor().hasSelection());

    // An empty text searches nothing: white again.
    tabs->form.editFind->setText(QString());
    tabs->findNext();
    QCOMPARE(tabs->form.editFind->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
}

void TabbedBrowserTest::findPreviousGoesBackAndWrapsToTheEnd()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("f.html", "F", "<p>eco um eco dois eco</p>")));
    TabbedBrowser *tabs = t.tabs();
    const QString plain = t.page()->toPlainText();
    tabs->form.editFind->setText("eco");
    tabs->findNext();
    tabs->findNext();
    // In "eco um eco dois eco" the three matches start at 0, 7 and 16; two findNext calls reach 7,
    // the middle one.
    const int middle = plain.indexOf("eco", 1);
    QCOMPARE(t.page()->textCursor().selectionStart(), middle);
    tabs->findPrevious();
    QCOMPARE(t.page()->textCursor().selectionStart(), 0);
    // From 0, findPrevious wraps to the last match, 16, and shows the wrapped label.
    tabs->findPrevious();
    QCOMPARE(t.page()->textCursor().selectionStart(), plain.lastIndexOf("eco"));
    QVERIFY(!tabs->form.labelWrapped->isHidden());
}

void TabbedBrowserTest::typeAheadOpensTheBar_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("searchText");
    QTest::newRow("letter") << int(Qt::Key_X) << "x" << true << "x";
    // A slash opens the bar but is not typed into it; a space and a key without text, F5, leave
    // the bar closed.
    QTest::newRow("slash") << int(Qt::Key_Slash) << "/" << true << "";
    QTest::newRow("space") << int(Qt::Key_Space) << " " << false << "";
    QTest::newRow("no text") << int(Qt::Key_F5) << "" << false << "";
}

void TabbedBrowserTest::typeAheadOpensTheBar()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, opens);
    QFETCH(QString, searchText);
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("t.html", "T", "<p>abc xyz fox</p>")));
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    QTextCursor start = t.page()->textCursor();
    // The cursor is at 5 in "abc xyz fox", just after the x of xyz, so typing x finds the one at
    // 10, which is indexOf("fox") plus 2.
    start.setPosition(5);
    t.page()->setTextCursor(start);

    // The key's text is passed in explicitly, and the no-text row gives F5 an empty one.
    QTest::sendKeyEvent(QTest::KeyAction::Click, t.page(), Qt::Key(key), text, Qt::NoModifier);
    QCOMPARE(!t.tabs()->form.frameFind->isHidden(), opens);
    QCOMPARE(t.tabs()->form.editFind->text(), searchText);
    if (searchText == "x") {
        // The first x from the page's cursor onwards: the one of "fox".
        QCOMPARE(t.page()->textCursor().selectedText(), QString("x"));
        QCOMPARE(t.page()->textCursor().selectionStart(), t.page()->toPlainText().indexOf("fox") + 2);
    }
}

void TabbedBrowserTest::typingWhileTheBarIsOpen()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("t.html", "T", "<p>um dois tres</p><p>dois tres</p>")));
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    t.page()->setFocus();
    // The first letter opens the bar, and the rest of the word follows it into the find line.
    QTest::keyClicks(t.page(), "dois");
    QCOMPARE(t.tabs()->form.editFind->text(), QString("dois"));
    // Space extends the search instead of scrolling the page.
    QTest::keyClick(t.page(), Qt::Key_Space);
    QTest::keyClicks(t.page(), "t");
    QCOMPARE(t.tabs()->form.editFind->text(), QString("dois t"));
    // dois t, space included, is found and selected in the page.
    QCOMPARE(t.page()->textCursor().selectedText(), QString("dois t"));
    // Backspace on the page removes the last character of the search text.
    QTest::keyClick(t.page(), Qt::Key_Backspace);
    QCOMPARE(t.tabs()->form.editFind->text(), QString("dois "));
    // Return leaves the search text as it is.
    QTest::keyClick(t.page(), Qt::Key_Return);
    QCOMPARE(t.tabs()->form.editFind->text(), QString("dois "));
    QTest::keyClick(t.page(), Qt::Key_Escape);
    QVERIFY(t.tabs()->form.frameFind->isHidden());
    QVERIFY(t.tabs()->form.labelWrapped->isHidden());
}

void TabbedBrowserTest::barHidesFiveSecondsAfterAnUnfocusedSearch()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("h.html", "H", "<p>palavra</p>")));
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    TabbedBrowser *tabs = t.tabs();

    // The find action focuses the line edit: no time-out.
    t.window->form.actionEditFind->trigger();
    QVERIFY(!tabs->form.frameFind->isHidden());
    QVERIFY(!tabs->autoHideTimer->isActive());

    // A search with the line edit unfocused hides the bar 5 s later.
    t.page()->setFocus();
    QTRY_VERIFY(t.page()->hasFocus());
    tabs->form.editFind->setText("palavra");
    tabs->findNext();
    QVERIFY(tabs->autoHideTimer->isActive());
    // More than 4000 ms left shows that the 5000 ms timer has only just started.
    QVERIFY(tabs->autoHideTimer->remainingTime() > 4000);
    // Focusing the line edit stops it.
    tabs->form.editFind->setFocus();
    QTRY_VERIFY(!tabs->autoHideTimer->isActive());

    t.page()->setFocus();
    QTRY_VERIFY(t.page()->hasFocus());
    // A new search with the line edit unfocused starts the timer again.
    tabs->findNext();
    // Not before the 5 s (a timer fires at most 5 % early); after them, however late a loaded
    // machine delivers the timer.
    QTest::qWait(4000);
    QVERIFY(!tabs->form.frameFind->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(tabs->form.frameFind->isHidden(), 30000);
}

void TabbedBrowserTest::pageChangeHidesTheBar()
{
    HelpTestWindow t;
    QVERIFY(t.load(t.docs.page("a.html", "A", "<p>um dois</p>")));
    const QString b = t.docs.page("b.html", "B", "<p>tres</p>");
    TabbedBrowser *tabs = t.tabs();
    // Each step searches for a word on the current page, wraps, and then changes page: first by
    // loading b.html, then by going back to a.html.
    const QPair<const char *, const char *> steps[] = {{"new page", "um"}, {"back", "tres"}};
    for (const auto &step : steps) {
        const char *how = step.first;
        tabs->form.editFind->setText(step.second);
        tabs->findNext();
        // Each word occurs once on its page, so the second findNext wraps back onto the same match
        // and shows the label.
        tabs->findNext(); // wraps
        QVERIFY(!tabs->form.frameFind->isHidden());
        QVERIFY(!tabs->form.labelWrapped->isHidden());
        if (QByteArray(how) == "new page")
            QVERIFY(t.load(b));
        else
            t.window->form.actionGoPrevious->trigger();
        QVERIFY2(tabs->form.frameFind->isHidden(), how);
        QVERIFY2(tabs->form.labelWrapped->isHidden(), how);
    }
    // Going back returned to a.html.
    QCOMPARE(t.page()->source(), QUrl::fromLocalFile(t.docs.path("a.html")));
}

// QTEST_MAIN gives the tests a full QApplication, which the widgets need.
QTEST_MAIN(TabbedBrowserTest)
#include "TabbedBrowserTest.moc"
