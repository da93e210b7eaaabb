// The navigation panel in a real help window (offscreen): the contents tree and its cache, the
// keyword index and its cache (odd, cut short, too large, left over from killed writes),
// locating a page, the toggles, keys, clicks and context menus, and the fade-out when the
// keyword index cannot be had.

#include "PanelTesting.h"

#include "BookmarksFile.h"
#include "ContentsCache.h"
#include "HelpWindow.h"
#include "KeywordIndexCache.h"
#include "ModalAnswerer.h"
#include "PipeWaits.h"
#include "PopupChooser.h"
#include "TabbedBrowser.h"
#include "TestFiles.h"
#include "TopicChooser.h"

#include <QDateTime>
#include <QDockWidget>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QTimer>
#include <QTimerEvent>
#include <QTranslator>

#include <memory>

#include <sys/stat.h>

using namespace assistantLib;
using namespace PanelTesting;

namespace {

const QByteArray setA = "  <section ref=\"s1.html\" title=\"S1\">\n"
                        "    <section ref=\"s11.html\" title=\"S11\"/>\n"
                        "    <section ref=\"s12.html\" title=\"S12\">\n"
                        "      <keyword ref=\"s12.html#k\">dois</keyword>\n"
                        "    </section>\n"
                        "  </section>\n"
                        "  <section ref=\"s2.html\" title=\" S2 \">\n"
                        "    <keyword ref=\"s2.html\">dois</keyword>\n"
                        "    <keyword ref=\"s2.html#a\">setText</keyword>\n"
                        "    <keyword ref=\"s2.html#b\">setPlainText</keyword>\n"
                        "    <keyword ref=\"s2.html#c\">Ação</keyword>\n"
                        "    <keyword ref=\"s2.html#d\">bola</keyword>\n"
                        "  </section>\n";
const QByteArray setB = "  <section ref=\"b1.html\" title=\"B1\"><keyword ref=\"b1.html\">beta</keyword></section>\n";

// A content file of 150 keywords, so that the keyword build processes events after the 100th,
// and one more keyword and section that tell its versions apart.
QByteArray manyKeywords(const QByteArray &version)
{
    QByteArray text = "  <section ref=\"m.html\" title=\"M\">\n";
    for (int i = 0; i < 150; ++i)
        text += "    <keyword ref=\"m.html#" + QByteArray::number(i) + "\">k" + QByteArray::number(i) + "</keyword>\n";
    text += "    <keyword ref=\"m.html\">" + version + "</keyword>\n  </section>\n"
            "  <section ref=\"" + version + ".html\" title=\"" + version + "\"/>\n";
    return text;
}

// Rewrites the content file as that version, a minute later than it was.
void editManyKeywords(Docs *docs, const QString &file, const QByteArray &version)
{
    const QDateTime time = QFileInfo(file).lastModified();
    docs->contentFile(QFileInfo(file).fileName(), QStringLiteral("Many"), manyKeywords(version));
    QFile edited(file);
    QVERIFY(edited.open(QIODevice::ReadWrite));
    QVERIFY(edited.setFileTime(time.addSecs(60), QFileDevice::FileModificationTime));
}

const QString openHere = QString::fromUtf8("Abrir ligação no separador actual");
const QString openInWindow = QString::fromUtf8("Abrir ligação em nova janela");
const QString openInTab = QStringLiteral("Abrir link em novo separador");

} // namespace

class HelpDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formTextsInPortuguese();
    void contentsTreeFromTheDocumentation();
    void contentsCacheReusedUntilADocumentIsTouched();
    void rebuildFlagDeletesTheFourCaches();
    void clearedRebuildFlagReachesTheSettingsFile();
    void cachesOfAnotherAgeAreRebuilt_data();
    void cachesOfAnotherAgeAreRebuilt();
    void editDuringTheBuildLeavesTheCachesStale();
    void editDuringTheKeywordBuildIsSeenAtTheNextStart_data();
    void editDuringTheKeywordBuildIsSeenAtTheNextStart();
    void oddFilesInPlaceOfTheCaches_data();
    void oddFilesInPlaceOfTheCaches();
    void cutShortCachesAreBuiltAgain_data();
    void cutShortCachesAreBuiltAgain();
    void leftoversOfKilledWritesGoAtTheStart();
    void damagedContentsCache_data();
    void damagedContentsCache();

    void keywordIndexBuiltCachedAndRebuilt();
    void keywordBuildStopsOnlyWhenTheProgramQuits_data();
    void keywordBuildStopsOnlyWhenTheProgramQuits();
    void clickedTabLoadsItsData_data();
    void clickedTabLoadsItsData();
    void typingFiltersAndKeysMoveTheSelection();
    void keywordWithTwoLinksAsksForTheTopic();

    void locateContents_data();
    void locateContents();
    void clicksAndContextMenus();
    void keywordMenuOpensHereAndInANewWindow();
    void goPreviousAndNextFollowTheHistory();
    void toggles();
    void fadeOutWhenTheKeywordIndexCannotBeHad();
    void fadeTakesSixtyFourTicks();
    void docFilesAgeWrapsAt32Bits();
    void searchButtonFollowsTheTerms();

private:
    void openWindow();
    void failKeywordIndex();
    // Exactly one help window more than before, shown, on the page of url; the test closes it.
    void checkNewWindowShows(const QList<MainWindow *> &before, const QUrl &url);
    HelpDialog *panel() const { return window->helpDialog(); }

    std::unique_ptr<Docs> docs;
    std::unique_ptr<Config> config;
    std::unique_ptr<MainWindow> window;
    QStringList files;
};

void HelpDialogTest::initTestCase()
{
    initHelpResources();
}

void HelpDialogTest::init()
{
    clearCaches();
    docs.reset(new Docs);
    files = QStringList{docs->contentFile(QStringLiteral("a.dcf"), QStringLiteral("Manual A"), setA),
                        docs->contentFile(QStringLiteral("b.dcf"), QStringLiteral("Manual B"), setB)};
    for (const char *page : {"index.html", "s1.html", "s11.html", "s12.html", "s2.html", "b1.html"})
        docs->page(QString::fromLatin1(page), QString::fromLatin1(page).section(QLatin1Char('.'), 0, 0).toUpper());
    config = makeConfig(files);
}

void HelpDialogTest::cleanup()
{
    dropPopupWatchers();
    window.reset();
    config.reset();
    docs.reset();
}

void HelpDialogTest::openWindow()
{
    window.reset();
    window = makeWindow();
}

void HelpDialogTest::checkNewWindowShows(const QList<MainWindow *> &before, const QUrl &url)
{
    QList<MainWindow *> added;
    for (MainWindow *w : MainWindow::allWindows) {
        if (!before.contains(w))
            added << w;
    }
    QCOMPARE(added.size(), 1);
    std::unique_ptr<MainWindow> other(added.first());
    QVERIFY(other->isVisible());
    QCOMPARE(other->browsers()->currentPage()->source(), url);
}

// The keyword index cannot be had: a file stands where the cache folder should be.
void HelpDialogTest::failKeywordIndex()
{
    QDir(cacheFolder()).removeRecursively();
    QVERIFY(writeText(cacheFolder(), "not a folder"));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("'%1' exists but is not a directory").arg(cacheFolder())));
    openWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    ModalAnswerer answers;
    panel()->loadIndexFile();
    QCOMPARE(answers.seen().count(), 1);
    QCOMPARE(answers.seen().at(0).title, QStringLiteral("Za Zuverodez"));
    QCOMPARE(answers.seen().at(0).text, QStringLiteral("Failed to load keyword index file\nAssistant will not work!"));
}

void HelpDialogTest::formTextsInPortuguese()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/davirurad/assistant/assistant_pt")));
    QCoreApplication::installTranslator(&translator);
    openWindow();
    QCoreApplication::removeTranslator(&translator);
    auto *tabs = child<QTabWidget>(panel(), "tabWidget");
    QCOMPARE(tabs->tabText(0), QString::fromUtf8("Con&teúdos"));
    QCOMPARE(tabs->tabText(1), QString::fromUtf8("Índ&ice"));
    QCOMPARE(tabs->tabText(2), QStringLiteral("&Marcadores"));
    QCOMPARE(tabs->tabText(3), QStringLiteral("&Procurar"));
    // Every tab whole, none behind a scroll arrow.
    QVERIFY(!tabs->usesScrollButtons());
    QCOMPARE(child<QPushButton>(panel(), "buttonAdd")->text(), QStringLiteral("&Novo"));
    QCOMPARE(child<QPushButton>(panel(), "buttonAdd")->whatsThis(),
             QString::fromUtf8("Adicionar a página actual aos marcadores."));
    QVERIFY(child<QPushButton>(panel(), "helpButton")->isHidden());
    QVERIFY(child<QFrame>(panel(), "framePrepare")->isHidden());
}

void HelpDialogTest::contentsTreeFromTheDocumentation()
{
    const QString broken = docs->path(QStringLiteral("broken.dcf"));
    writeText(broken, "<DCF ref=\"x.html\" title=\"Broken\"><section ref=\"y.html\" title=\"Y\">\n");
    const QString missing = docs->path(QStringLiteral("missing.dcf"));
    config.reset();
    config = makeConfig({files.at(0), broken, missing, files.at(1)});
    ModalAnswerer answers;
    openWindow();
    panel()->insertContents();

    QCOMPARE(answers.seen().count(), 2);
    QCOMPARE(answers.seen().at(0).title, QStringLiteral("Parse Error"));
    QVERIFY(answers.seen().at(0).text.startsWith(QStringLiteral("In file ") + broken + QStringLiteral(":\n")));
    QCOMPARE(answers.seen().at(1).title, QStringLiteral("Warning"));
    QCOMPARE(answers.seen().at(1).text,
             QStringLiteral("Documentation file %1 does not exist!\nSkipping file.").arg(missing));

    auto *tree = child<QTreeWidget>(panel(), "listContents");
    QCOMPARE(outline(tree), (QStringList{"Manual A", "  S1", "    S11", "    S12", "   S2 ", "Manual B", "  B1"}));
    const QTreeWidgetItem *book = tree->topLevelItem(0);
    QVERIFY(!book->icon(0).isNull());
    QVERIFY(book->child(0)->icon(0).isNull());
    QCOMPARE(book->data(0, LinkRole).toString(), docs->ref(QStringLiteral("index.html")));
    QCOMPARE(book->child(0)->child(1)->data(0, LinkRole).toString(), docs->ref(QStringLiteral("s12.html")));

    // Titles come trimmed, found for a page whatever its anchor.
    QCOMPARE(panel()->linkTitle(docs->ref(QStringLiteral("s2.html#top"))), QStringLiteral("S2"));
    QCOMPARE(panel()->linkTitle(QStringLiteral("file:/elsewhere.html#x")), QStringLiteral("file:/elsewhere.html#x"));

    // The cache holds the two sets that parsed, with the age of the files that exist.
    ContentsByFile cached;
    QCOMPARE(ContentsCache::read(cacheFile(QStringLiteral("contentdb40.")),
                                 HelpDialog::docFilesAge(config->docFileList()), &cached),
             ContentsCache::Read);
    QCOMPARE(cached.count(), 2);
    QCOMPARE(cached.at(1).first, files.at(1));
}

void HelpDialogTest::contentsCacheReusedUntilADocumentIsTouched()
{
    openWindow();
    const QString cache = cacheFile(QStringLiteral("contentdb40."));
    QVERIFY(QFile::exists(cache));
    // A cache of the right age is taken as it is: what it says is what the tree shows.
    const qint32 age = HelpDialog::docFilesAge(files);
    QVERIFY(ContentsCache::write(cache, age, {{files.at(0), {{QStringLiteral("Cached"), docs->ref("c.html"), 0}}}}));
    openWindow();
    panel()->insertContents();
    QCOMPARE(outline(child<QTreeWidget>(panel(), "listContents")), QStringList{"Cached"});

    // Touching a documentation file makes the next start build the contents again and drop
    // the full-text files, which no longer match the documents.
    const QStringList fullText = {cacheFile(QStringLiteral("indexdb40.dict.")), cacheFile(QStringLiteral("indexdb40.doc."))};
    for (const QString &f : fullText)
        QVERIFY(writeText(f, "x"));
    QFile touched(files.at(1));
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(QFileInfo(touched).lastModified().addSecs(1), QFileDevice::FileModificationTime));
    touched.close();
    QCOMPARE(HelpDialog::docFilesAge(files), age + 1);
    openWindow();
    panel()->insertContents();
    QCOMPARE(outline(child<QTreeWidget>(panel(), "listContents")).count(), 7);
    for (const QString &f : fullText)
        QVERIFY2(!QFile::exists(f), qPrintable(f));
    ContentsByFile cached;
    QCOMPARE(ContentsCache::read(cache, age + 1, &cached), ContentsCache::Read);
}

void HelpDialogTest::rebuildFlagDeletesTheFourCaches()
{
    const QStringList prefixes = {"indexdb40.", "contentdb40.", "indexdb40.dict.", "indexdb40.doc."};
    for (const QString &prefix : prefixes)
        QVERIFY(writeText(cacheFile(prefix), "stale"));
    QVERIFY(writeText(cacheFile(QStringLiteral("bookmarks.")), "Kept\nfile:/kept.html\n"));
    config->rebuildCaches = true;
    openWindow();
    QVERIFY(!config->rebuildCaches);
    QVERIFY(!QFile::exists(cacheFile(QStringLiteral("indexdb40."))));
    QVERIFY(!QFile::exists(cacheFile(QStringLiteral("indexdb40.dict."))));
    QVERIFY(!QFile::exists(cacheFile(QStringLiteral("indexdb40.doc."))));
    ContentsByFile cached; // built again at once from the documentation
    QCOMPARE(ContentsCache::read(cacheFile(QStringLiteral("contentdb40.")), HelpDialog::docFilesAge(files), &cached),
             ContentsCache::Read);
    QCOMPARE(cached.count(), 2);
    QFile bookmarks(cacheFile(QStringLiteral("bookmarks.")));
    QVERIFY(bookmarks.open(QIODevice::ReadOnly));
    QCOMPARE(bookmarks.readAll(), QByteArray("Kept\nfile:/kept.html\n"));
}

// The rebuild flag is cleared once the caches are gone; the settings must hear of it at once,
// not only when the help window closes, or every start deletes the caches again.
void HelpDialogTest::clearedRebuildFlagReachesTheSettingsFile()
{
    QSettings().clear();
    config->rebuildCaches = true;
    openWindow();
    QVERIFY(!config->rebuildCaches);
    QCOMPARE(QSettings().value(QStringLiteral("4.3/RebuildDocDB"), true).toBool(), false);

    // The next start reads the flag and keeps the caches: what the contents cache says is shown.
    window.reset();
    QVERIFY(ContentsCache::write(cacheFile(QStringLiteral("contentdb40.")), HelpDialog::docFilesAge(files),
                                 {{files.at(0), {{QStringLiteral("Kept"), docs->ref("k.html"), 0}}}}));
    config->readSettings();
    QVERIFY(!config->rebuildCaches);
    openWindow();
    panel()->insertContents();
    QCOMPARE(outline(child<QTreeWidget>(panel(), "listContents")), QStringList{"Kept"});
    QSettings().clear();
}

// A cache is stale whenever the documentation's age is not the one it carries, whichever way it
// moved: a newer or an older copy of a file, a set added or removed.
void HelpDialogTest::cachesOfAnotherAgeAreRebuilt_data()
{
    QTest::addColumn<int>("shift");    // seconds added to the second file's time
    QTest::addColumn<int>("setsLeft"); // how many of the sets the next start's profile lists
    QTest::addColumn<QStringList>("tree");
    const QStringList both = {"Manual A", "  S1", "    S11", "    S12", "   S2 ", "Manual B", "  B1"};
    QTest::newRow("a newer copy") << 1 << 2 << both;
    QTest::newRow("an older copy") << -86400 << 2 << both;
    QTest::newRow("a set removed") << 0 << 1 << QStringList{"Manual A", "  S1", "    S11", "    S12", "   S2 "};
    QTest::newRow("a set added") << 0 << 3 << both + QStringList{"Manual C"};
}

void HelpDialogTest::cachesOfAnotherAgeAreRebuilt()
{
    QFETCH(int, shift);
    QFETCH(int, setsLeft);
    QFETCH(QStringList, tree);
    // Caches that say something else than the documentation, of the documentation's age now.
    const qint32 age = HelpDialog::docFilesAge(files);
    QVERIFY(ContentsCache::write(cacheFile(QStringLiteral("contentdb40.")), age,
                                 {{files.at(0), {{QStringLiteral("Cached"), docs->ref("c.html"), 0}}}}));
    QVERIFY(KeywordIndexCache::write(cacheFile(QStringLiteral("indexdb40.")), age, {{"cached", "file:/c.html"}}));

    if (shift != 0) {
        QFile touched(files.at(1));
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QFileInfo(touched).lastModified().addSecs(shift), QFileDevice::FileModificationTime));
    }
    QStringList next = files.mid(0, qMin(setsLeft, 2));
    if (setsLeft == 3) {
        next << docs->contentFile(QStringLiteral("c.dcf"), QStringLiteral("Manual C"), QByteArray());
        QFile added(next.last());
        QVERIFY(added.open(QIODevice::ReadWrite));
        QVERIFY(added.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000), QFileDevice::FileModificationTime));
    }
    config.reset();
    config = makeConfig(next);
    QVERIFY(HelpDialog::docFilesAge(next) != age);

    openWindow();
    panel()->insertContents();
    QCOMPARE(outline(child<QTreeWidget>(panel(), "listContents")), tree);
    panel()->loadIndexFile();
    QVERIFY(!rows(child<QListView>(panel(), "listIndex")).contains(QStringLiteral("cached")));
    QVERIFY(rows(child<QListView>(panel(), "listIndex")).contains(QStringLiteral("dois")));
}

// A file edited while the caches are being built (between two steps of the keyword build, or
// while a box about another file waits for the user) must not be hidden: the caches carry the
// time the file had when it was read, so the edit makes them stale.
void HelpDialogTest::editDuringTheBuildLeavesTheCachesStale()
{
    const QString edited = docs->contentFile(QStringLiteral("many.dcf"), QStringLiteral("Many"), manyKeywords("first"));
    const QString broken = docs->path(QStringLiteral("broken.dcf"));
    writeText(broken, "<DCF ref=\"x.html\" title=\"Broken\"><section ref=\"y.html\" title=\"Y\">\n");
    const QStringList list = {edited, broken};
    auto edit = [&](const QByteArray &version) { editManyKeywords(docs.get(), edited, version); };
    config.reset();
    config = makeConfig(list);

    // The contents are built at start-up; the edit comes while the parse error is shown.
    int boxes = 0;
    whenModal<QMessageBox>([&](QMessageBox *box) {
        ++boxes;
        edit("second");
        box->button(QMessageBox::Ok)->click();
    });
    openWindow();
    QCOMPARE(boxes, 1);
    ContentsByFile cached;
    QCOMPARE(ContentsCache::read(cacheFile(QStringLiteral("contentdb40.")), HelpDialog::docFilesAge(list), &cached),
             ContentsCache::Stale);

    // The keyword build: the edit comes after its 100th keyword. The load finds the file it
    // built stale at once and builds it again, from the edited file.
    bool editedDuringBuild = false;
    connect(child<QProgressBar>(panel(), "progressPrepare"), &QProgressBar::valueChanged, panel(), [&](int value) {
        if (value == 100 && !editedDuringBuild) {
            editedDuringBuild = true;
            edit("third");
        }
    });
    ModalAnswerer answers;
    panel()->loadIndexFile();
    QVERIFY(editedDuringBuild);
    QVERIFY(rows(child<QListView>(panel(), "listIndex")).contains(QStringLiteral("third")));

    // And the next start builds the contents again.
    openWindow();
    panel()->insertContents();
    QVERIFY(outline(child<QTreeWidget>(panel(), "listContents")).contains(QStringLiteral("  third")));
}

// The content file edited while the keyword index is built, after the build has read it: the
// cache it writes carries the file's time from before the edit, so the next start builds the
// index again and shows the edit, whether this start found the cache missing or stale.
void HelpDialogTest::editDuringTheKeywordBuildIsSeenAtTheNextStart_data()
{
    QTest::addColumn<bool>("staleAtTheStart"); // else missing
    QTest::newRow("cache missing at the start") << false;
    QTest::newRow("cache stale at the start") << true;
}

void HelpDialogTest::editDuringTheKeywordBuildIsSeenAtTheNextStart()
{
    QFETCH(bool, staleAtTheStart);
    const QString edited = docs->contentFile(QStringLiteral("many.dcf"), QStringLiteral("Many"), manyKeywords("first"));
    const QStringList list = {edited};
    config.reset();
    config = makeConfig(list);
    openWindow();
    panel()->insertContents();
    const QString cache = cacheFile(QStringLiteral("indexdb40."));
    if (staleAtTheStart)
        QVERIFY(KeywordIndexCache::write(cache, HelpDialog::docFilesAge(list) - 1, {{"stale", "file:/s.html"}}));

    bool editedDuringBuild = false;
    connect(child<QProgressBar>(panel(), "progressPrepare"), &QProgressBar::valueChanged, panel(), [&](int value) {
        if (value == 100 && !editedDuringBuild) {
            editedDuringBuild = true;
            editManyKeywords(docs.get(), edited, "second");
        }
    });
    panel()->loadIndexFile();
    QVERIFY(editedDuringBuild);
    const QStringList shown = rows(child<QListView>(panel(), "listIndex"));
    QVERIFY(!shown.contains(QStringLiteral("stale")));
    QVERIFY(shown.contains(QStringLiteral("first")) || shown.contains(QStringLiteral("second")));

    openWindow();
    panel()->loadIndexFile();
    const QStringList next = rows(child<QListView>(panel(), "listIndex"));
    QVERIFY2(next.contains(QStringLiteral("second")) && !next.contains(QStringLiteral("first")),
             qPrintable(next.filter(QRegularExpression("^[a-z]+$")).join(' ')));
    QList<KeywordLink> records;
    QCOMPARE(KeywordIndexCache::read(cache, HelpDialog::docFilesAge(list), &records), KeywordIndexCache::Read);
}

// Odd things in place of the caches: the panel must neither wait on a pipe at start-up nor
// when a tab is shown, nor end on a file past what memory holds, nor give up the keyword index
// (and fade the window out) for a folder. Each counts as missing or damaged: the caches are
// built again, a folder in their way and the bookmarks file kept whole beside them.
void HelpDialogTest::oddFilesInPlaceOfTheCaches_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("kind");
    for (const char *prefix : {"contentdb40.", "indexdb40.", "bookmarks."}) {
        for (const char *kind : {"named pipe", "folder", "file over 2 GiB"})
            QTest::addRow("%s %s", prefix, kind) << QString::fromLatin1(prefix) << QString::fromLatin1(kind);
    }
}

void HelpDialogTest::oddFilesInPlaceOfTheCaches()
{
    QFETCH(QString, prefix);
    QFETCH(QString, kind);
    const QString file = cacheFile(prefix);
    const QString aside = file + QStringLiteral(".damaged");
    if (kind == QLatin1String("named pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(file + QStringLiteral("/inside")));
    else
        QVERIFY(TestFiles::writeSparse(file, TestFiles::overTwoGiB));
    ModalAnswerer answers;
    QVERIFY(endsWithoutWaitingOnPipe(
        [&] {
            openWindow();
            panel()->insertContents();
            panel()->loadIndexFile();
            panel()->insertBookmarks();
        },
        file));
    QVERIFY2(answers.seen().isEmpty(), modalTexts(answers.seen()).constData());
    QCOMPARE(outline(child<QTreeWidget>(panel(), "listContents")).count(), 7);
    QCOMPARE(rows(child<QListView>(panel(), "listIndex")).count(), 6);
    QCOMPARE(child<QTreeWidget>(panel(), "listBookmarks")->topLevelItemCount(), 0);
    const bool cache = prefix != QLatin1String("bookmarks.");
    if (cache) // built again in its place
        QVERIFY(QFileInfo(file).isFile() && QFileInfo(file).size() < 100000);
    if (kind == QLatin1String("folder") && cache)
        QVERIFY(QFileInfo(aside + QStringLiteral("/inside")).isDir());
    if (kind == QLatin1String("file over 2 GiB") && !cache) {
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(QFileInfo(aside).size(), TestFiles::overTwoGiB);
    }
    for (const QString &name : {file, aside}) {
        if (QFileInfo(name).isDir())
            QDir(name).removeRecursively();
        else
            QFile::remove(name);
    }
}

// Caches the program wrote, cut as a full disk or a broken copy leaves them, still of the
// documentation's age: a part of the contents or of the index must never stand for the whole,
// start after start. Each is damaged, built again, and whole from then on.
void HelpDialogTest::cutShortCachesAreBuiltAgain_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("size"); // bytes kept; -1: half the file
    for (const char *prefix : {"contentdb40.", "indexdb40."}) {
        for (int size : {8, 9, 10, -1})
            QTest::addRow("%s cut to %d", prefix, size) << QString::fromLatin1(prefix) << size;
    }
}

void HelpDialogTest::cutShortCachesAreBuiltAgain()
{
    QFETCH(QString, prefix);
    QFETCH(int, size);
    const QString file = cacheFile(prefix);
    openWindow();
    panel()->loadIndexFile();
    QFile cut(file);
    QVERIFY(cut.open(QIODevice::ReadWrite));
    QVERIFY(cut.resize(size < 0 ? cut.size() / 2 : size));
    cut.close();

    openWindow();
    panel()->insertContents();
    panel()->loadIndexFile();
    QCOMPARE(outline(child<QTreeWidget>(panel(), "listContents")).count(), 7);
    QCOMPARE(rows(child<QListView>(panel(), "listIndex")).count(), 6);
    ContentsByFile contents;
    QCOMPARE(ContentsCache::read(cacheFile(QStringLiteral("contentdb40.")), HelpDialog::docFilesAge(files), &contents),
             ContentsCache::Read);
    QCOMPARE(contents.count(), 2);
    QList<KeywordLink> records;
    QCOMPARE(KeywordIndexCache::read(cacheFile(QStringLiteral("indexdb40.")), HelpDialog::docFilesAge(files), &records),
             KeywordIndexCache::Read);
    QCOMPARE(records.count(), 7);
}

// A killed write can leave its temporary file beside the cache (the file's name, a dot, six
// letters): the next start clears them, for every cache file of the profile, and nothing else.
void HelpDialogTest::leftoversOfKilledWritesGoAtTheStart()
{
    QStringList leftovers;
    for (const char *prefix : {"contentdb40.", "indexdb40.", "bookmarks.", "indexdb40.dict.", "indexdb40.doc."}) {
        QTemporaryFile leftover(cacheFile(QString::fromLatin1(prefix)));
        leftover.setAutoRemove(false);
        QVERIFY(leftover.open());
        leftovers << leftover.fileName();
    }
    const QStringList kept = {cacheFile(QStringLiteral("bookmarks."), QStringLiteral("other")) + ".abcdef",
                              cacheFile(QStringLiteral("bookmarks.")) + ".damaged",
                              cacheFile(QStringLiteral("bookmarks."))};
    for (const QString &file : kept)
        QVERIFY(writeText(file, "Kept\nfile:/kept.html\n"));
    openWindow();
    for (const QString &file : leftovers)
        QVERIFY2(!QFileInfo::exists(file), qPrintable(file));
    for (const QString &file : kept)
        QVERIFY2(QFileInfo::exists(file), qPrintable(file));
}

using Entries = QList<QPair<QString, qint32>>;

namespace {

QByteArray contentsBytes(qint32 age, const QString &file, const QList<QPair<QString, qint32>> &entries,
                         qint32 count = -1)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_4_3);
    s << age << file << (count < 0 ? qint32(entries.count()) : count);
    for (const auto &e : entries)
        s << e.first << (QStringLiteral("file:/") + e.first + QStringLiteral(".html")) << e.second;
    // The closing record of the one block.
    s.writeRawData("\xff\xff\xff\xff", 4);
    s << qint32(1);
    return bytes;
}

} // namespace

void HelpDialogTest::damagedContentsCache_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("tree");
    const QStringList rebuilt = {"Manual A", "  S1", "    S11", "    S12", "   S2 ", "Manual B", "  B1"};
    using E = Entries;
    QTest::newRow("depth 64") << E{{"R", 0}, {"X", 1}, {"Y", 64}} << -1 << rebuilt;
    QTest::newRow("depth 1000000") << E{{"R", 0}, {"Y", 1000000}} << -1 << rebuilt;
    QTest::newRow("depths 0, 3, 1") << E{{"R", 0}, {"X", 3}, {"Y", 1}} << -1 << rebuilt;
    QTest::newRow("negative depth") << E{{"R", 0}, {"Y", -2}} << -1 << rebuilt;
    // Cut short, or counting more entries than it holds: never a part for the whole.
    QTest::newRow("count beyond the bytes") << E{{"R", 0}, {"X", 1}} << 0x7fffffff << rebuilt;
    QTest::newRow("one entry more than it holds") << E{{"R", 0}, {"X", 1}} << 3 << rebuilt;
    // Entries before the first documentation set have no place and are left out.
    QTest::newRow("section before its set") << E{{"Early", 1}, {"R", 0}, {"X", 1}} << -1 << QStringList{"R", "  X"};
    QTest::newRow("deepest level the tree keeps")
        << [] {
               E e{{"R", 0}};
               for (int d = 1; d <= 63; ++d)
                   e.append({QStringLiteral("L%1").arg(d), d});
               return e;
           }()
        << -1 << QStringList();
}

void HelpDialogTest::damagedContentsCache()
{
    QFETCH(Entries, entries);
    QFETCH(int, count);
    QFETCH(QStringList, tree);
    QVERIFY(writeText(cacheFile(QStringLiteral("contentdb40.")),
                      contentsBytes(HelpDialog::docFilesAge(files), files.at(0), entries, count)));
    openWindow();
    panel()->insertContents();
    const QStringList shown = outline(child<QTreeWidget>(panel(), "listContents"));
    if (tree.isEmpty()) { // 63 levels, each under the one before
        QCOMPARE(shown.count(), 64);
        QCOMPARE(shown.last(), QString(126, QLatin1Char(' ')) + QStringLiteral("L63"));
    } else {
        QCOMPARE(shown, tree);
    }
}

void HelpDialogTest::keywordIndexBuiltCachedAndRebuilt()
{
    openWindow();
    auto *list = child<QListView>(panel(), "listIndex");
    panel()->loadIndexFile();
    const QStringList all = {QString::fromUtf8("Ação"), "beta", "bola", "dois", "setPlainText", "setText"};
    QCOMPARE(rows(list), all);
    QVERIFY(child<QFrame>(panel(), "framePrepare")->isHidden());
    const QString cache = cacheFile(QStringLiteral("indexdb40."));
    QList<KeywordLink> records;
    QCOMPARE(KeywordIndexCache::read(cache, HelpDialog::docFilesAge(files), &records), KeywordIndexCache::Read);
    QCOMPARE(records.count(), 7);

    // Reused while the age holds ...
    QVERIFY(KeywordIndexCache::write(cache, HelpDialog::docFilesAge(files), {{"cached", "file:/c.html"}}));
    openWindow();
    panel()->loadIndexFile();
    QCOMPARE(rows(list = child<QListView>(panel(), "listIndex")), QStringList{"cached"});
    // ... built again when it is one second off, or damaged (of another age, and of the right
    // one: a string of an odd byte count after a good header).
    const QByteArray damaged = QByteArray::fromHex("0000000000000001000000030041");
    QByteArray damagedOfTheRightAge;
    {
        QDataStream s(&damagedOfTheRightAge, QIODevice::WriteOnly);
        s << HelpDialog::docFilesAge(files) << qint32(1);
        damagedOfTheRightAge += QByteArray::fromHex("000000030041");
    }
    for (const QByteArray &bytes : {QByteArray(), damaged, damagedOfTheRightAge}) {
        if (bytes.isEmpty())
            QVERIFY(KeywordIndexCache::write(cache, HelpDialog::docFilesAge(files) - 1, {{"stale", "file:/s.html"}}));
        else
            QVERIFY(writeText(cache, bytes));
        openWindow();
        panel()->loadIndexFile();
        QCOMPARE(rows(child<QListView>(panel(), "listIndex")), all);
        QCOMPARE(KeywordIndexCache::read(cache, HelpDialog::docFilesAge(files), &records), KeywordIndexCache::Read);
    }
}

void HelpDialogTest::keywordBuildStopsOnlyWhenTheProgramQuits_data()
{
    QTest::addColumn<bool>("quit");           // else the help window, the last one, closes
    QTest::addColumn<bool>("duringTheBuild"); // else before the index tab is first shown
    QTest::addColumn<bool>("stops");
    // The program's main window waits in the tray while a message box or the help window
    // closes: the last visible window is gone, the program is not.
    QTest::newRow("last window closed before") << false << false << false;
    QTest::newRow("last window closed during the build") << false << true << false;
    QTest::newRow("program quits during the build") << true << true << true;
}

// The build runs as in the program: inside the event loop's handler of the index tab, while
// the user closes the help window or quits (QCoreApplication::quit(), which the main window's
// "Sair" ends in), in the events the build processes.
void HelpDialogTest::keywordBuildStopsOnlyWhenTheProgramQuits()
{
    QFETCH(bool, quit);
    QFETCH(bool, duringTheBuild);
    QFETCH(bool, stops);
    QByteArray many = "  <section ref=\"m.html\" title=\"M\">\n";
    for (int i = 0; i < 250; ++i)
        many += "    <keyword ref=\"m.html#" + QByteArray::number(i) + "\">k" + QByteArray::number(i) + "</keyword>\n";
    many += "  </section>\n";
    config.reset();
    config = makeConfig({docs->contentFile(QStringLiteral("many.dcf"), QStringLiteral("Many"), many)});
    openWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setQuitOnLastWindowClosed(false); // as the program has it
    const auto act = [this, quit] {
        if (quit)
            QCoreApplication::quit();
        else
            window->close();
    };
    if (!duringTheBuild)
        act();
    QTimer::singleShot(0, panel(), [&] {
        if (duringTheBuild)
            QTimer::singleShot(0, panel(), act); // in the build's first pass over the events
        panel()->loadIndexFile();
        QCoreApplication::quit();
    });
    const int returned = QCoreApplication::exec();
    QApplication::setQuitOnLastWindowClosed(true);
    QCOMPARE(returned, 0);
    QCOMPARE(window->isVisible(), quit);
    if (stops) {
        QVERIFY(!QFile::exists(cacheFile(QStringLiteral("indexdb40."))));
        QCOMPARE(child<QListView>(panel(), "listIndex")->model()->rowCount(), 0);
        return;
    }
    QVERIFY(QFile::exists(cacheFile(QStringLiteral("indexdb40."))));
    QCOMPARE(child<QListView>(panel(), "listIndex")->model()->rowCount(), 250);
    QVERIFY(child<QFrame>(panel(), "framePrepare")->isHidden());
    QCOMPARE(panel()->cursor().shape(), Qt::ArrowCursor);
}

void HelpDialogTest::clickedTabLoadsItsData_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("index") << 1;
    QTest::newRow("bookmarks") << 2;
    QTest::newRow("search") << 3;
}

// Each tab loads what it shows the first time the user clicks it.
void HelpDialogTest::clickedTabLoadsItsData()
{
    QFETCH(int, tab);
    QVERIFY(BookmarksFile::write(cacheFile(QStringLiteral("bookmarks.")), {{"Marca", docs->ref("s1.html")}}));
    openWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTabBar *bar = child<QTabWidget>(panel(), "tabWidget")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QCOMPARE(child<QTabWidget>(panel(), "tabWidget")->currentIndex(), tab);
    switch (tab) {
    case 1:
        QTRY_COMPARE(rows(child<QListView>(panel(), "listIndex")),
                     (QStringList{QString::fromUtf8("Ação"), "beta", "bola", "dois", "setPlainText", "setText"}));
        QVERIFY(child<QFrame>(panel(), "framePrepare")->isHidden());
        break;
    case 2:
        QCOMPARE(child<QTreeWidget>(panel(), "listBookmarks")->topLevelItemCount(), 1);
        QCOMPARE(child<QTreeWidget>(panel(), "listBookmarks")->topLevelItem(0)->text(0), QStringLiteral("Marca"));
        break;
    case 3:
        QTRY_VERIFY(QFile::exists(cacheFile(QStringLiteral("indexdb40.dict."))));
        QTRY_VERIFY(child<QFrame>(panel(), "framePrepare")->isHidden());
        break;
    }
}

void HelpDialogTest::typingFiltersAndKeysMoveTheSelection()
{
    openWindow();
    panel()->loadIndexFile();
    child<QTabWidget>(panel(), "tabWidget")->setCurrentIndex(1);
    auto *edit = child<QLineEdit>(panel(), "editIndex");
    auto *list = child<QListView>(panel(), "listIndex");

    QTest::keyClicks(edit, QStringLiteral("setText")); // camel case: set.*Text
    QCOMPARE(rows(list), (QStringList{"setPlainText", "setText"}));
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("setText"));
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("setPlainText"));
    QCOMPARE(edit->text(), QStringLiteral("setText"));
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("setText"));
    // A page up and down: both rows are on one page, so the first and the last.
    QTest::keyClick(edit, Qt::Key_PageUp);
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("setPlainText"));
    QTest::keyClick(edit, Qt::Key_PageDown);
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("setText"));
    QCOMPARE(edit->text(), QStringLiteral("setText"));

    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("acao"));
    QCOMPARE(rows(list), QStringList{QString::fromUtf8("Ação")});
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("bo"));
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("bola"));

    // Enter opens the selected keyword's page and puts the keyword into the edit.
    QSignalSpy shown(panel(), &HelpDialog::showLink);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), docs->ref(QStringLiteral("s2.html#d")));
    QCOMPARE(edit->text(), QStringLiteral("bola"));
}

void HelpDialogTest::keywordWithTwoLinksAsksForTheTopic()
{
    openWindow();
    panel()->loadIndexFile();
    child<QTabWidget>(panel(), "tabWidget")->setCurrentIndex(1);
    auto *edit = child<QLineEdit>(panel(), "editIndex");
    auto *list = child<QListView>(panel(), "listIndex");
    QTest::keyClicks(edit, QStringLiteral("dois"));
    QSignalSpy shown(panel(), &HelpDialog::showLink);

    QStringList offered;
    // The chooser lists the titles of the links in sorted order: s12.html#k, then s2.html.
    onNextPopup([&offered](QWidget *w) {
        auto *chooser = qobject_cast<TopicChooser *>(w);
        QVERIFY(chooser);
        auto *box = chooser->findChild<QListWidget *>(QStringLiteral("listbox"));
        for (int i = 0; i < box->count(); ++i)
            offered << box->item(i)->text();
        box->setCurrentRow(1);
        chooser->accept();
    });
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(offered, (QStringList{"S12", "S2"}));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), docs->ref(QStringLiteral("s2.html")));

    // Cancelling shows nothing but keeps the keyword selected.
    onNextPopup([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("dois"));
}

void HelpDialogTest::locateContents_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("found");
    QTest::newRow("drive letter") << "file:///C:/doc/a.html" << "A";
    QTest::newRow("drive letter, other case") << "file:///c:/DOC/A.html#x" << "A";
    QTest::newRow("root path") << "file:///doc/b.html" << "B";
    QTest::newRow("nested, first in pre-order") << "file:///doc/b/c.html#part" << "C";
    QTest::newRow("a book prefixes first") << "file:///doc/set2/whatever.html" << "Set 2";
    QTest::newRow("nowhere") << "file:///other/x.html" << "";
}

void HelpDialogTest::locateContents()
{
    QFETCH(QString, link);
    QFETCH(QString, found);
    ContentsList first = {{"Set 1", "file:/doc/index.html", 0},
                          {"A", "file:C:/doc/a.html", 1},
                          {"B", "file:/doc/b.html", 1},
                          {"C", "file:/doc/b/c.html", 2},
                          {"D", "file:/doc/b/c.html#part", 2}};
    ContentsList second = {{"Set 2", "file:/doc/set2/", 0}};
    QVERIFY(ContentsCache::write(cacheFile(QStringLiteral("contentdb40.")), HelpDialog::docFilesAge(files),
                                 {{files.at(0), first}, {files.at(1), second}}));
    openWindow();
    auto *tree = child<QTreeWidget>(panel(), "listContents");
    panel()->locateContents(QStringLiteral("file:///doc/index.html")); // a first choice to replace
    QCOMPARE(tree->selectedItems().count(), 1);
    panel()->locateContents(link);
    if (found.isEmpty()) {
        QVERIFY(!tree->currentItem());
        QVERIFY(tree->selectedItems().isEmpty());
    } else {
        QVERIFY(tree->currentItem());
        QCOMPARE(tree->currentItem()->text(0), found);
        QCOMPARE(tree->selectedItems().count(), 1);
    }
}

void HelpDialogTest::clicksAndContextMenus()
{
    openWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *tabs = child<QTabWidget>(panel(), "tabWidget");
    tabs->setCurrentIndex(0);
    panel()->insertContents();
    auto *tree = child<QTreeWidget>(panel(), "listContents");
    tree->expandAll();
    QSignalSpy shown(panel(), &HelpDialog::showLink);
    const QTreeWidgetItem *s11 = tree->topLevelItem(0)->child(0)->child(0);
    const QPoint at = tree->visualItemRect(s11).center();

    // One left click opens a contents item.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), docs->ref(QStringLiteral("s11.html")));

    // The menu's entries: here, in a new tab, and kept on the page for a new window.
    TabbedBrowser *tabsOfPages = window->browsers();
    const int pages = tabsOfPages->pageList().count();
    onNextPopup([](QWidget *w) { chooseMenuEntry(w, openInTab); });
    QMetaObject::invokeMethod(tree, "customContextMenuRequested", Q_ARG(QPoint, at));
    QCOMPARE(tabsOfPages->pageList().count(), pages + 1);
    QCOMPARE(tabsOfPages->currentPage()->source(), QUrl(docs->ref(QStringLiteral("s11.html"))));
    QCOMPARE(shown.count(), 1);

    const QUrl shownBefore = tabsOfPages->currentPage()->source();
    const QList<MainWindow *> windowsBefore = MainWindow::allWindows;
    onNextPopup([](QWidget *w) { chooseMenuEntry(w, openInWindow); });
    QMetaObject::invokeMethod(tree, "customContextMenuRequested", Q_ARG(QPoint, at));
    checkNewWindowShows(windowsBefore, QUrl(docs->ref(QStringLiteral("s11.html"))));
    QCOMPARE(tabsOfPages->currentPage()->source(), shownBefore);

    tree->setCurrentItem(tree->topLevelItem(1));
    onNextPopup([](QWidget *w) { chooseMenuEntry(w, openHere); });
    QMetaObject::invokeMethod(tree, "customContextMenuRequested", Q_ARG(QPoint, at));
    QCOMPARE(shown.count(), 2); // the tree's current item, not the one under the mouse
    QCOMPARE(shown.at(1).at(0).toString(), docs->ref(QStringLiteral("index.html")));

    // A right click opens the menu, never the page; closing it chooses nothing.
    // (The platform turns the click into the context-menu event; offscreen it is sent here.)
    bool menuShown = false;
    onNextPopup([&menuShown](QWidget *w) {
        menuShown = qobject_cast<QMenu *>(w) != nullptr;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::mouseClick(tree->viewport(), Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at);
    QCoreApplication::sendEvent(tree->viewport(), &rightClick);
    QVERIFY(menuShown);
    QCOMPARE(shown.count(), 2);

    // Outside a view's signal, or away from any item, the menus do nothing.
    panel()->showTreeItemMenu(at);
    panel()->showIndexItemMenu(at);
    panel()->showListItemMenu(at);
    QMetaObject::invokeMethod(tree, "customContextMenuRequested", Q_ARG(QPoint, QPoint(5, 5000)));
    QVERIFY(!QApplication::activePopupWidget());

    // The keyword list's menu: a keyword with two links asks which one; its links come newest first.
    tabs->setCurrentIndex(1);
    panel()->loadIndexFile();
    auto *list = child<QListView>(panel(), "listIndex");
    QTest::qWait(20); // laid out
    list->setCurrentIndex(list->model()->index(rows(list).indexOf("dois"), 0));
    const QPoint keywordAt = list->visualRect(list->currentIndex()).center();
    QStringList offered;
    onNextPopup([&offered](QWidget *w) {
        chooseMenuEntry(w, openInTab);
        onNextPopup([&offered](QWidget *d) {
            auto *box = d->findChild<QListWidget *>(QStringLiteral("listbox"));
            for (int i = 0; i < box->count(); ++i)
                offered << box->item(i)->text();
            box->setCurrentRow(0);
            qobject_cast<QDialog *>(d)->accept();
        });
    });
    QMetaObject::invokeMethod(list, "customContextMenuRequested", Q_ARG(QPoint, keywordAt));
    QCOMPARE(offered, (QStringList{"S2", "S12"}));
    QCOMPARE(tabsOfPages->currentPage()->source(), QUrl(docs->ref(QStringLiteral("s2.html"))));
    QCOMPARE(child<QLineEdit>(panel(), "editIndex")->text(), QStringLiteral("dois"));
}

void HelpDialogTest::keywordMenuOpensHereAndInANewWindow()
{
    openWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    child<QTabWidget>(panel(), "tabWidget")->setCurrentIndex(1);
    panel()->loadIndexFile();
    auto *list = child<QListView>(panel(), "listIndex");
    QTest::qWait(20); // laid out
    const auto rowOf = [list](const char *keyword) {
        return list->model()->index(rows(list).indexOf(QString::fromLatin1(keyword)), 0);
    };
    list->setCurrentIndex(rowOf("bola"));
    const QPoint betaAt = list->visualRect(rowOf("beta")).center();
    TabbedBrowser *pages = window->browsers();
    QSignalSpy shown(panel(), &HelpDialog::showLink);

    // In the current tab: the current keyword, whatever lies under the mouse.
    onNextPopup([](QWidget *w) { chooseMenuEntry(w, openHere); });
    QMetaObject::invokeMethod(list, "customContextMenuRequested", Q_ARG(QPoint, betaAt));
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), docs->ref(QStringLiteral("s2.html#d")));
    QCOMPARE(pages->currentPage()->source(), QUrl(docs->ref(QStringLiteral("s2.html#d"))));

    // In a new window: the keyword under the mouse, as Shift and a click on a link do.
    const QList<MainWindow *> before = MainWindow::allWindows;
    onNextPopup([](QWidget *w) { chooseMenuEntry(w, openInWindow); });
    QMetaObject::invokeMethod(list, "customContextMenuRequested", Q_ARG(QPoint, betaAt));
    checkNewWindowShows(before, QUrl(docs->ref(QStringLiteral("b1.html"))));
    QCOMPARE(pages->currentPage()->source(), QUrl(docs->ref(QStringLiteral("s2.html#d"))));
    QCOMPARE(pages->pageList().count(), 1);
    QCOMPARE(shown.count(), 1);
}

void HelpDialogTest::goPreviousAndNextFollowTheHistory()
{
    openWindow();
    panel()->insertContents();
    auto *tree = child<QTreeWidget>(panel(), "listContents");
    QSignalSpy urls(window->browsers(), &TabbedBrowser::browserUrlChanged);
    window->showLink(docs->ref(QStringLiteral("s11.html")));
    window->showLink(docs->ref(QStringLiteral("s2.html")));
    QAction *previous = window->form.actionGoPrevious;
    QAction *next = window->form.actionGoNext;
    QVERIFY(previous->isEnabled());
    QVERIFY(!next->isEnabled());

    const struct
    {
        QAction *action;
        const char *page;
        const char *item;
    } steps[] = {{previous, "s11.html", "S11"}, {next, "s2.html", "S2"}, {previous, "s11.html", "S11"}};
    for (const auto &step : steps) {
        const int before = urls.count();
        step.action->trigger();
        const QUrl url = QUrl::fromLocalFile(docs->path(QString::fromLatin1(step.page)));
        QCOMPARE(window->browsers()->currentPage()->source(), url);
        QCOMPARE(urls.count(), before + 1);
        QCOMPARE(QUrl(urls.last().at(0).toString()), url);
        // The contents tree follows the page.
        QVERIFY(tree->currentItem());
        QCOMPARE(tree->currentItem()->text(0).trimmed(), QString::fromLatin1(step.item));
    }
    QVERIFY(!previous->isEnabled());
    QVERIFY(next->isEnabled());
}

void HelpDialogTest::toggles()
{
    openWindow();
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto *tabs = child<QTabWidget>(panel(), "tabWidget");
    QDockWidget *dock = window->sideBar();
    tabs->setCurrentIndex(0);

    panel()->toggleContents();
    QVERIFY(dock->isHidden());
    panel()->toggleContents();
    QVERIFY(dock->isVisible());
    QCOMPARE(tabs->currentIndex(), 0);

    panel()->toggleBookmarks();
    QVERIFY(dock->isVisible());
    QCOMPARE(tabs->currentIndex(), 2);
    panel()->toggleSearch();
    QCOMPARE(tabs->currentIndex(), 3);
    panel()->toggleSearch();
    QVERIFY(dock->isHidden());

    // The index tab shown but the focus elsewhere: the focus goes to the edit, the dock stays.
    panel()->toggleIndex();
    QVERIFY(dock->isVisible());
    QCOMPARE(tabs->currentIndex(), 1);
    QTRY_VERIFY(child<QLineEdit>(panel(), "editIndex")->hasFocus());
    window->browsers()->currentPage()->setFocus();
    QTRY_VERIFY(!child<QLineEdit>(panel(), "editIndex")->hasFocus());
    panel()->toggleIndex();
    QVERIFY(dock->isVisible());
    QTRY_VERIFY(child<QLineEdit>(panel(), "editIndex")->hasFocus());
    panel()->toggleIndex();
    QVERIFY(dock->isHidden());
}

void HelpDialogTest::fadeOutWhenTheKeywordIndexCannotBeHad()
{
    failKeywordIndex();
    QTRY_VERIFY(window->windowOpacity() < 0.9);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 10000);
    // Shown again by the application, the window must be seen.
    QCOMPARE(window->windowOpacity(), 1.0);
}

// The fade's ticks are delivered here one by one, so that they are counted, not timed.
void HelpDialogTest::fadeTakesSixtyFourTicks()
{
    failKeywordIndex();
    const int timer = panel()->fadeTimerId;
    QVERIFY(timer != 0);
    for (int tick = 1; tick < 64; ++tick) {
        QTimerEvent event(timer);
        QCoreApplication::sendEvent(panel(), &event);
        QVERIFY2(window->isVisible(), qPrintable(QStringLiteral("hidden at tick %1").arg(tick)));
        QCOMPARE(qRound(window->windowOpacity() * 255), 255 - 4 * tick);
    }
    QTimerEvent last(timer);
    QCoreApplication::sendEvent(panel(), &last);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->windowOpacity(), 1.0);
    QCOMPARE(panel()->fadeTimerId, 0);
}

void HelpDialogTest::docFilesAgeWrapsAt32Bits()
{
    const QString one = docs->page(QStringLiteral("one.html"), QStringLiteral("1"));
    const QString two = docs->page(QStringLiteral("two.html"), QStringLiteral("2"));
    const QString missing = docs->path(QStringLiteral("missing.html"));
    const auto setTime = [](const QString &name, qint64 seconds) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC), QFileDevice::FileModificationTime));
    };
    setTime(one, 2000000000);
    setTime(two, 2100000000);
    QCOMPARE(HelpDialog::docFilesAge({one}), qint32(2000000000));
    QCOMPARE(HelpDialog::docFilesAge({one, missing}), qint32(2000000000));
    // 4100000000 wraps to 4100000000 - 2^32.
    QCOMPARE(HelpDialog::docFilesAge({one, two}), qint32(-194967296));
    QCOMPARE(HelpDialog::docFilesAge({}), qint32(0));
}

void HelpDialogTest::searchButtonFollowsTheTerms()
{
    openWindow();
    auto *terms = child<QLineEdit>(panel(), "termsEdit");
    auto *button = child<QPushButton>(panel(), "searchButton");
    QVERIFY(!button->isEnabled());
    terms->setText(QStringLiteral("a"));
    QVERIFY(button->isEnabled());
    terms->clear();
    QVERIFY(!button->isEnabled());
}

QTEST_MAIN(HelpDialogTest)
#include "HelpDialogTest.moc"
