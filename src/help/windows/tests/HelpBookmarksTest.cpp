// The bookmarks tab in real help windows (offscreen): adding and removing pages, the file
// written after each change and read back at the next start, and the Bookmarks menu of every
// window rebuilt from it.

#include "PanelTesting.h"

#include "FileBindMount.h"
#include "FileSizeLimit.h"
#include "HelpWindow.h"
#include "ModalAnswerer.h"
#include "TabbedBrowser.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

using namespace assistantLib;
using namespace PanelTesting;

class HelpBookmarksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initHelpResources(); }
    void init();
    void cleanup();

    void addAndRemoveRewriteTheFileAndEveryMenu();
    void readBackAtTheNextStart();
    void fileWithAnOddNumberOfLines();
    void missingFolderIsMadeForANewBookmark();
    void changeThatCannotBeWrittenIsReported_data();
    void changeThatCannotBeWrittenIsReported();
    void saveThatFailsAfterOpeningIsReported_data();
    void saveThatFailsAfterOpeningIsReported();

private:
    void show(MainWindow *window, const QString &page);
    // A window started on the stored bookmarks "One" and "Two", its bookmarks tab shown.
    std::unique_ptr<MainWindow> startWithTwoBookmarks();
    QByteArray fileContent() const;
    static QStringList menuEntries(MainWindow *window);

    std::unique_ptr<Docs> docs;
    std::unique_ptr<Config> config;
};

void HelpBookmarksTest::init()
{
    clearCaches();
    docs.reset(new Docs);
    docs->page(QStringLiteral("intro.html"), QString::fromUtf8("Introdução à voz"));
    docs->page(QStringLiteral("plain.html"), QString());
    docs->page(QStringLiteral("loose.html"), QString());
    const QString file = docs->contentFile(QStringLiteral("m.dcf"), QStringLiteral("Manual"),
                                           "  <section ref=\"intro.html\" title=\"Introdução\"/>\n"
                                           "  <section ref=\"plain.html\" title=\"Plain page\"/>\n");
    config = makeConfig({file});
}

void HelpBookmarksTest::cleanup()
{
    config.reset();
    docs.reset();
}

void HelpBookmarksTest::show(MainWindow *window, const QString &page)
{
    window->showLink(docs->url(page));
    QTRY_COMPARE(window->browsers()->currentPage()->source(), QUrl(docs->url(page)));
}

std::unique_ptr<MainWindow> HelpBookmarksTest::startWithTwoBookmarks()
{
    writeText(cacheFile(QStringLiteral("bookmarks.")), "One\nfile:/one.html\nTwo\nfile:/two.html\n");
    std::unique_ptr<MainWindow> window = makeWindow();
    child<QTabWidget>(window->helpDialog(), "tabWidget")->setCurrentIndex(2);
    return window;
}

QByteArray HelpBookmarksTest::fileContent() const
{
    QFile file(cacheFile(QStringLiteral("bookmarks.")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList HelpBookmarksTest::menuEntries(MainWindow *window)
{
    QStringList entries;
    for (const QAction *action : window->form.bookmarkMenu->actions()) {
        if (!action->isSeparator() && action != window->form.actionAddBookmark)
            entries << action->text();
    }
    return entries;
}

void HelpBookmarksTest::addAndRemoveRewriteTheFileAndEveryMenu()
{
    std::unique_ptr<MainWindow> window = makeWindow();
    std::unique_ptr<MainWindow> other = makeWindow();
    HelpDialog *panel = window->helpDialog();
    auto *tree = child<QTreeWidget>(panel, "listBookmarks");
    auto *add = child<QPushButton>(panel, "buttonAdd");
    auto *remove = child<QPushButton>(panel, "buttonRemove");
    child<QTabWidget>(panel, "tabWidget")->setCurrentIndex(2);
    QCOMPARE(tree->topLevelItemCount(), 0);

    // The page's own title; else its contents title; else the link itself. Twice is twice.
    const QString intro = QString::fromUtf8("Introdução à voz");
    show(window.get(), QStringLiteral("intro.html"));
    QTest::mouseClick(add, Qt::LeftButton);
    show(window.get(), QStringLiteral("plain.html"));
    QTest::mouseClick(add, Qt::LeftButton);
    show(window.get(), QStringLiteral("loose.html"));
    window->form.actionAddBookmark->trigger();
    show(window.get(), QStringLiteral("intro.html"));
    QTest::mouseClick(add, Qt::LeftButton);

    const QStringList titles = {intro, QStringLiteral("Plain page"), docs->url(QStringLiteral("loose.html")), intro};
    QCOMPARE(outline(tree), titles);
    QCOMPARE(tree->topLevelItem(1)->data(0, LinkRole).toString(), docs->url(QStringLiteral("plain.html")));
    QVERIFY(remove->isEnabled());
    const QString expected = "#bookmarks 4\n" + intro + '\n' + docs->url("intro.html") + "\nPlain page\n" + docs->url("plain.html") + '\n'
                             + docs->url("loose.html") + '\n' + docs->url("loose.html") + '\n' + intro + '\n'
                             + docs->url("intro.html") + '\n';
    QCOMPARE(QString::fromUtf8(fileContent()), expected);
    QCOMPARE(menuEntries(window.get()), titles);
    QCOMPARE(menuEntries(other.get()), titles);

    // Removing the current one; the first left becomes current.
    tree->setCurrentItem(tree->topLevelItem(2));
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(outline(tree), (QStringList{intro, QStringLiteral("Plain page"), intro}));
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
    QCOMPARE(menuEntries(other.get()), outline(tree));
    QVERIFY(!QString::fromUtf8(fileContent()).contains(QStringLiteral("loose")));

    // Removing the last one leaves an empty file and a disabled button.
    while (tree->topLevelItemCount() > 0)
        QTest::mouseClick(remove, Qt::LeftButton);
    QVERIFY(!remove->isEnabled());
    QCOMPARE(fileContent(), QByteArray());
    QVERIFY(menuEntries(window.get()).isEmpty());
    QVERIFY(menuEntries(other.get()).isEmpty());
    QTest::mouseClick(remove, Qt::LeftButton); // nothing current: nothing happens
    QCOMPARE(fileContent(), QByteArray());
}

void HelpBookmarksTest::readBackAtTheNextStart()
{
    QStringList titles;
    {
        std::unique_ptr<MainWindow> window = makeWindow();
        show(window.get(), QStringLiteral("intro.html"));
        window->helpDialog()->addBookmark(); // before the tab was ever shown: nothing is lost
        show(window.get(), QStringLiteral("plain.html"));
        window->helpDialog()->addBookmark();
        titles = outline(child<QTreeWidget>(window->helpDialog(), "listBookmarks"));
    }
    std::unique_ptr<MainWindow> window = makeWindow();
    QCOMPARE(menuEntries(window.get()), titles);
    HelpDialog *panel = window->helpDialog();
    child<QTabWidget>(panel, "tabWidget")->setCurrentIndex(2);
    auto *tree = child<QTreeWidget>(panel, "listBookmarks");
    QCOMPARE(outline(tree), titles);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString::fromUtf8("Introdução à voz"));

    // Activating a bookmark shows its page.
    QSignalSpy shown(panel, &HelpDialog::showLink);
    tree->setCurrentItem(tree->topLevelItem(1));
    emit tree->itemActivated(tree->topLevelItem(1), 0);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), docs->url(QStringLiteral("plain.html")));
    QTRY_COMPARE(window->browsers()->currentPage()->source(), QUrl(docs->url(QStringLiteral("plain.html"))));
}

void HelpBookmarksTest::fileWithAnOddNumberOfLines()
{
    QVERIFY(writeText(cacheFile(QStringLiteral("bookmarks.")), "One\nfile:/one.html\nLast"));
    std::unique_ptr<MainWindow> window = makeWindow();
    HelpDialog *panel = window->helpDialog();
    child<QTabWidget>(panel, "tabWidget")->setCurrentIndex(2);
    auto *tree = child<QTreeWidget>(panel, "listBookmarks");
    QCOMPARE(outline(tree), (QStringList{"One", "Last"}));
    QVERIFY(tree->topLevelItem(1)->data(0, LinkRole).toString().isEmpty());
    QVERIFY(child<QPushButton>(panel, "buttonRemove")->isEnabled());
    QCOMPARE(menuEntries(window.get()), (QStringList{"One", "Last"}));
}

// The folder went away after the start (the contents, built at start-up, had made it).
void HelpBookmarksTest::missingFolderIsMadeForANewBookmark()
{
    std::unique_ptr<MainWindow> window = makeWindow();
    QVERIFY(QDir(cacheFolder()).removeRecursively());
    show(window.get(), QStringLiteral("intro.html"));
    window->helpDialog()->addBookmark();
    QCOMPARE(QString::fromUtf8(fileContent()), QString::fromUtf8("#bookmarks 1\nIntrodução à voz\n") + docs->url("intro.html") + '\n');
    QCOMPARE(menuEntries(window.get()), QStringList{QString::fromUtf8("Introdução à voz")});
}

// A change that cannot reach the file is said, naming the file, and undone in the tree: the
// tree, the menu and the file, which the next start reads, all keep the same bookmarks.
void HelpBookmarksTest::changeThatCannotBeWrittenIsReported_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<bool>("folderIsAFile");
    QTest::newRow("adding, the folder a plain file") << true << true;
    QTest::newRow("adding, the file a folder") << true << false;
    QTest::newRow("removing, the file a folder") << false << false;
}

void HelpBookmarksTest::changeThatCannotBeWrittenIsReported()
{
    QFETCH(bool, adding);
    QFETCH(bool, folderIsAFile);
    std::unique_ptr<MainWindow> window = startWithTwoBookmarks();
    HelpDialog *panel = window->helpDialog();
    auto *tree = child<QTreeWidget>(panel, "listBookmarks");
    const QStringList before = {"One", "Two"};
    QCOMPARE(outline(tree), before);

    const QString file = cacheFile(QStringLiteral("bookmarks."));
    if (folderIsAFile) {
        QVERIFY(QDir(cacheFolder()).removeRecursively());
        QVERIFY(writeText(cacheFolder(), "in the way"));
        QTest::ignoreMessage(QtWarningMsg, qPrintable("'" + cacheFolder() + "' exists but is not a directory"));
    } else {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
    }
    ModalAnswerer answers;
    if (adding) {
        show(window.get(), QStringLiteral("plain.html"));
        QTest::mouseClick(child<QPushButton>(panel, "buttonAdd"), Qt::LeftButton);
    } else {
        tree->setCurrentItem(tree->topLevelItem(1));
        QTest::mouseClick(child<QPushButton>(panel, "buttonRemove"), Qt::LeftButton);
    }
    QCOMPARE(answers.seen().count(), 1);
    QCOMPARE(answers.seen().first().icon, QMessageBox::Warning);
    QVERIFY2(answers.seen().first().text.contains(file), qPrintable(answers.seen().first().text));
    QCOMPARE(outline(tree), before);
    QCOMPARE(menuEntries(window.get()), before);
    QVERIFY(child<QPushButton>(panel, "buttonRemove")->isEnabled());
    if (!adding)
        QCOMPARE(tree->currentItem(), tree->topLevelItem(1));

    // Once the file can be written again, the same change goes through.
    if (folderIsAFile)
        QVERIFY(QFile::remove(cacheFolder()));
    else
        QVERIFY(QDir().rmdir(file));
    if (adding)
        QTest::mouseClick(child<QPushButton>(panel, "buttonAdd"), Qt::LeftButton);
    else
        QTest::mouseClick(child<QPushButton>(panel, "buttonRemove"), Qt::LeftButton);
    const QStringList after = adding ? QStringList{"One", "Two", "Plain page"} : QStringList{"One"};
    QCOMPARE(outline(tree), after);
    QCOMPARE(menuEntries(window.get()), after);
    QCOMPARE(answers.seen().count(), 1);
}

// The save opens, and then fails: on a full disk the new content does not fit; with the file a
// mount point (a file bind-mounted into a container) the rename that commits the save is
// refused. The change is said and undone as above, the bookmarks keep their order, whichever
// one could not be removed, and no half-written file is left beside them.
void HelpBookmarksTest::saveThatFailsAfterOpeningIsReported_data()
{
    QTest::addColumn<int>("removed"); // the row whose removal fails, or -1: a bookmark is added
    QTest::addColumn<bool>("mountPoint"); // else a full disk
    for (const bool mountPoint : {false, true}) {
        const char *how = mountPoint ? "the file a mount point" : "a full disk";
        QTest::addRow("adding, %s", how) << -1 << mountPoint;
        QTest::addRow("removing the first, %s", how) << 0 << mountPoint;
        QTest::addRow("removing the second, %s", how) << 1 << mountPoint;
    }
}

void HelpBookmarksTest::saveThatFailsAfterOpeningIsReported()
{
    QFETCH(int, removed);
    QFETCH(bool, mountPoint);
    std::unique_ptr<MainWindow> window = startWithTwoBookmarks();
    const QByteArray stored = fileContent();
    const QString file = cacheFile(QStringLiteral("bookmarks."));
    HelpDialog *panel = window->helpDialog();
    auto *tree = child<QTreeWidget>(panel, "listBookmarks");
    const QStringList before = {"One", "Two"};
    QCOMPARE(outline(tree), before);
    if (removed < 0)
        show(window.get(), QStringLiteral("plain.html"));
    const QStringList filesBefore = QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden);
    auto change = [&] {
        if (removed < 0) {
            QTest::mouseClick(child<QPushButton>(panel, "buttonAdd"), Qt::LeftButton);
        } else {
            tree->setCurrentItem(tree->topLevelItem(removed));
            QTest::mouseClick(child<QPushButton>(panel, "buttonRemove"), Qt::LeftButton);
        }
    };

    ModalAnswerer answers;
    if (mountPoint) {
        FileBindMount mount(file);
        if (!mount.isActive())
            QSKIP("no right to mount here");
        change();
    } else {
        // Less than any of the new contents takes.
        FileSizeLimit fullDisk(8);
        QVERIFY(fullDisk.isActive());
        change();
    }
    QCOMPARE(answers.seen().count(), 1);
    QCOMPARE(answers.seen().first().icon, QMessageBox::Warning);
    QVERIFY2(answers.seen().first().text.contains(file), qPrintable(answers.seen().first().text));
    QCOMPARE(outline(tree), before);
    QCOMPARE(tree->topLevelItem(0)->data(0, LinkRole).toString(), QStringLiteral("file:/one.html"));
    QCOMPARE(tree->topLevelItem(1)->data(0, LinkRole).toString(), QStringLiteral("file:/two.html"));
    QCOMPARE(menuEntries(window.get()), before);
    if (removed >= 0)
        QCOMPARE(tree->currentItem(), tree->topLevelItem(removed));
    QCOMPARE(fileContent(), stored);
    QCOMPARE(QDir(cacheFolder()).entryList(QDir::Files | QDir::Hidden), filesBefore);

    // Once the file can be written again, the same change goes through.
    if (removed < 0)
        QTest::mouseClick(child<QPushButton>(panel, "buttonAdd"), Qt::LeftButton);
    else
        QTest::mouseClick(child<QPushButton>(panel, "buttonRemove"), Qt::LeftButton);
    QCOMPARE(answers.seen().count(), 1);
    const QStringList after = removed < 0 ? QStringList{"One", "Two", "Plain page"}
                              : removed == 0 ? QStringList{"Two"}
                                             : QStringList{"One"};
    QCOMPARE(outline(tree), after);
    QCOMPARE(menuEntries(window.get()), after);
}

QTEST_MAIN(HelpBookmarksTest)
#include "HelpBookmarksTest.moc"
