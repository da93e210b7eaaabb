// The navigation panel's search tab in a real help window (offscreen): the full-text index
// built from the documentation on the first showing and read from its cache after a restart,
// a damaged cache built again, searches by word, wildcard and phrase with their result list,
// the two warning boxes, the input validator and the terms marked in the page shown.

#include "PanelTesting.h"

#include "DocumentListFile.h"
#include "HelpWindow.h"
#include "Index.h"
#include "ModalAnswerer.h"
#include "PopupChooser.h"
#include "TabbedBrowser.h"

#include <QDateTime>
#include <QDir>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

using namespace assistantLib;
using namespace PanelTesting;

namespace {

const QByteArray contents = "  <section ref=\"index.html\" title=\"In\xc3\xad" "cio\">\n"
                            "    <section ref=\"atraso.html#topo\" title=\"Atraso\"/>\n"
                            "    <section ref=\"pitch.html\" title=\"Pitch\"/>\n"
                            "    <section ref=\"latin.html\" title=\"Configura\xc3\xa7\xc3\xa3o\"/>\n"
                            "    <keyword ref=\"volume.html#v\">volume</keyword>\n"
                            "  </section>\n";

QByteArray utf8Page(const char *title, const char *body)
{
    return QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                      "<title>")
           + title + "</title></head><body>" + body + "</body></html>\n";
}

} // namespace

class HelpSearchTabTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void indexBuiltOnFirstShowingAndReadAfterARestart();
    void setUpDuringTheKeywordLoadWaitsForIt_data();
    void setUpDuringTheKeywordLoadWaitsForIt();
    void buildStoppedByQuittingSavesNothing();
    void cacheFolderThatCannotBeMadeIsReported();
    void searches_data();
    void searches();
    void damagedCacheIsBuiltAgain_data();
    void damagedCacheIsBuiltAgain();
    void warningBoxes_data();
    void warningBoxes();
    void resultShownWithTheTermsMarked();
    void resultTitlesAreThePagesPlainTitles();
    void resultMenuOpensTheDocumentInANewTab();
    void validatorRefusesOtherCharacters();
    void installedDocumentation();

private:
    HelpDialog *panel() const { return window->helpDialog(); }
    void openWindow();
    void showSearchTab();
    QStringList search(const QString &text);
    QStringList resultTitles() const;

    std::unique_ptr<Docs> docs;
    std::unique_ptr<Config> config;
    std::unique_ptr<MainWindow> window;
};

void HelpSearchTabTest::initTestCase()
{
    initHelpResources();
}

void HelpSearchTabTest::init()
{
    clearCaches();
    docs.reset(new Docs);
    const QString file = docs->contentFile(QStringLiteral("busca.dcf"), QStringLiteral("Manual"), contents);
    writeText(docs->path(QStringLiteral("index.html")), utf8Page("In\xc3\xad" "cio", "Bem-vindo ao manual."));
    writeText(docs->path(QStringLiteral("atraso.html")),
              utf8Page("Atraso da voz", "<h1 id=\"topo\">Atraso</h1><p>O atraso da voz: ajuste fino do <b>atraso</b>.</p>"));
    writeText(docs->path(QStringLiteral("pitch.html")), utf8Page("Pitch", "<p>O pitch muda; o atraso fica.</p>"));
    writeText(docs->path(QStringLiteral("volume.html")), utf8Page("Volume", "<p>Volume e ganho, sem atraso. Ajuste o fino.</p>"));
    writeText(docs->path(QStringLiteral("latin.html")),
              "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">"
              "<title>Configura\xe7\xe3o</title></head><body><p>Configura\xe7\xe3o do \xe1udio.</p></body></html>\n");
    config = makeConfig({file});
}

void HelpSearchTabTest::cleanup()
{
    window.reset();
    config.reset();
    docs.reset();
}

void HelpSearchTabTest::openWindow()
{
    window.reset();
    window = makeWindow();
}

void HelpSearchTabTest::showSearchTab()
{
    child<QTabWidget>(panel(), "tabWidget")->setCurrentIndex(3);
    // The tab schedules the set-up; running it here as well returns once it is done.
    panel()->setupFullTextIndex();
}

QStringList HelpSearchTabTest::search(const QString &text)
{
    auto *edit = child<QLineEdit>(panel(), "termsEdit");
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    return resultTitles();
}

QStringList HelpSearchTabTest::resultTitles() const
{
    auto *box = child<QListWidget>(panel(), "resultBox");
    QStringList titles;
    for (int i = 0; i < box->count(); ++i)
        titles << box->item(i)->text();
    return titles;
}

void HelpSearchTabTest::indexBuiltOnFirstShowingAndReadAfterARestart()
{
    openWindow();
    const QString dictionary = cacheFile(QStringLiteral("indexdb40.dict."));
    const QString documentList = cacheFile(QStringLiteral("indexdb40.doc."));
    QVERIFY(!QFile::exists(dictionary));
    child<QTabWidget>(panel(), "tabWidget")->setCurrentIndex(3);
    QTRY_VERIFY(QFile::exists(dictionary));
    QTRY_VERIFY(child<QFrame>(panel(), "framePrepare")->isHidden());

    // Every page of the contents and of the keyword index, once, without anchors, by path.
    QStringList pages;
    QVERIFY(DocumentListFile::load(documentList, &pages));
    QStringList expected;
    for (const char *name : {"atraso.html", "index.html", "latin.html", "pitch.html", "volume.html"})
        expected << docs->ref(QString::fromLatin1(name));
    QCOMPARE(pages, expected);
    QCOMPARE(search(QStringLiteral("atraso")), (QStringList{"Atraso da voz", "Pitch", "Volume"}));

    // After a restart the index comes from the cache, unchanged.
    const QDateTime written = QFileInfo(dictionary).lastModified();
    const QByteArray bytes = [&] { QFile f(dictionary); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    window.reset();
    QTest::qWait(1100); // a rewrite would show in the time stamp
    openWindow();
    showSearchTab();
    QCOMPARE(QFileInfo(dictionary).lastModified(), written);
    QCOMPARE([&] { QFile f(dictionary); f.open(QIODevice::ReadOnly); return f.readAll(); }(), bytes);
    QCOMPARE(search(QStringLiteral("atraso")), (QStringList{"Atraso da voz", "Pitch", "Volume"}));
}

void HelpSearchTabTest::setUpDuringTheKeywordLoadWaitsForIt_data()
{
    QTest::addColumn<bool>("searchStarted"); // else the tab is shown
    QTest::newRow("search tab shown") << false;
    QTest::newRow("search started") << true;
}

// The keyword index is built on its first showing and processes events meanwhile: a full-text
// index set up then must still list the pages that only the keywords name (volume.html).
void HelpSearchTabTest::setUpDuringTheKeywordLoadWaitsForIt()
{
    QFETCH(bool, searchStarted);
    openWindow();
    auto *edit = child<QLineEdit>(panel(), "termsEdit");
    if (searchStarted) {
        QTimer::singleShot(0, panel(), [&] {
            edit->setText(QStringLiteral("ganho"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
    } else {
        QTimer::singleShot(0, panel(), [&] { child<QTabWidget>(panel(), "tabWidget")->setCurrentIndex(3); });
    }
    panel()->loadIndexFile();

    const QString documentList = cacheFile(QStringLiteral("indexdb40.doc."));
    QTRY_VERIFY(QFile::exists(cacheFile(QStringLiteral("indexdb40.dict."))));
    QTRY_VERIFY(child<QFrame>(panel(), "framePrepare")->isHidden());
    QStringList pages;
    QVERIFY(DocumentListFile::load(documentList, &pages));
    QCOMPARE(pages.size(), 5);
    QVERIFY(pages.contains(docs->ref(QStringLiteral("volume.html"))));
    if (searchStarted)
        QTRY_COMPARE(resultTitles(), QStringList{"Volume"});
    else
        QCOMPARE(search(QStringLiteral("ganho")), QStringList{"Volume"});
}

// Quitting the program in the middle of a build leaves no index behind: the next start builds
// it. The build runs inside a handler of the event loop, as the tab's own set-up runs it, and
// the quit (QCoreApplication::quit(), which the main window's "Sair" ends in) comes in the
// events the panel processes between two pages; Qt would end the loop only after the build.
void HelpSearchTabTest::buildStoppedByQuittingSavesNothing()
{
    openWindow();
    const QString dictionary = cacheFile(QStringLiteral("indexdb40.dict."));
    const QString documentList = cacheFile(QStringLiteral("indexdb40.doc."));
    int pagesRead = 0;
    QTimer::singleShot(0, panel(), [&] {
        // The index exists once the set-up first processes events, before the first page is read.
        QTimer::singleShot(0, panel(), [&] {
            auto *index = panel()->findChild<Index *>();
            QVERIFY(index);
            connect(index, &Index::indexingProgress, panel(), [&] {
                if (++pagesRead == 2)
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            });
        });
        showSearchTab();
        QCoreApplication::quit();
    });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(pagesRead, 2);
    QVERIFY(!QFile::exists(dictionary));
    QVERIFY(!QFile::exists(documentList));
    QVERIFY(!child<QFrame>(panel(), "framePrepare")->isHidden()); // the program is ending

    openWindow();
    showSearchTab();
    QVERIFY(QFile::exists(dictionary));
    QCOMPARE(search(QStringLiteral("atraso")), (QStringList{"Atraso da voz", "Pitch", "Volume"}));
}

void HelpSearchTabTest::cacheFolderThatCannotBeMadeIsReported()
{
    QDir(cacheFolder()).removeRecursively();
    QVERIFY(writeText(cacheFolder(), "not a folder"));
    openWindow();
    ModalAnswerer answerer;
    showSearchTab();
    QTRY_COMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Za Zuverodez"));
    QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Failed to save fulltext search index\nAssistant will not work!"));
    QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Warning);
    QCOMPARE(answerer.seen().at(0).parent, window.get());
    // Searches then find nothing, and nothing is written.
    QCOMPARE(search(QStringLiteral("atraso")), QStringList());
    QVERIFY(QFileInfo(cacheFolder()).isFile());
}

void HelpSearchTabTest::searches_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");
    const QStringList atraso{"Atraso da voz", "Pitch", "Volume"};
    QTest::newRow("word, best first") << "atraso" << atraso;
    QTest::newRow("capitals") << "ATRASO" << atraso;
    QTest::newRow("two words") << "atraso fino" << QStringList{"Atraso da voz", "Volume"};
    QTest::newRow("one-letter word dropped") << "o atraso" << atraso;
    QTest::newRow("wildcard at the end") << "atra*" << atraso;
    QTest::newRow("wildcard at the start") << "*raso" << atraso;
    QTest::newRow("wildcard in the middle") << "a*so" << atraso;
    // "Ajuste o fino" holds the phrase too: one-letter words are not counted.
    QTest::newRow("phrase") << "\"ajuste fino\"" << QStringList{"Atraso da voz", "Volume"};
    QTest::newRow("phrase in single quotes") << "'fino do atraso'" << QStringList{"Atraso da voz"};
    QTest::newRow("words apart are no phrase") << "\"fino ajuste\"" << QStringList();
    QTest::newRow("accented, on a Latin-1 page") << QString::fromUtf8("CONFIGURAÇÃO \"do áudio\"")
                                                 << QStringList{QString::fromUtf8("Configuração")};
    QTest::newRow("hyphen") << "bem-vindo" << QStringList{QString::fromUtf8("Início")};
    QTest::newRow("missing word") << "atraso inexistente" << QStringList();
}

void HelpSearchTabTest::searches()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    openWindow();
    showSearchTab();
    QCOMPARE(search(query), titles);
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("%1 documents found.").arg(titles.size()));
}

void HelpSearchTabTest::damagedCacheIsBuiltAgain_data()
{
    QTest::addColumn<QByteArray>("dictionary");
    QTest::addColumn<bool>("withDocumentList");
    QTest::newRow("garbage") << QByteArray("\x00\x00\x7f\xff garbage", 12) << true;
    QTest::newRow("cut short") << QByteArray::fromHex("0000000c00610074007200610073006f0000") << true;
    QTest::newRow("document list missing") << QByteArray() << false;
    // A dictionary cut to nothing, of pages that have words: no search would find anything.
    QTest::newRow("no bytes") << QByteArray() << true;
}

void HelpSearchTabTest::damagedCacheIsBuiltAgain()
{
    QFETCH(QByteArray, dictionary);
    QFETCH(bool, withDocumentList);
    const QString dict = cacheFile(QStringLiteral("indexdb40.dict."));
    const QString docList = cacheFile(QStringLiteral("indexdb40.doc."));
    QVERIFY(writeText(dict, dictionary));
    // A sound list of the pages, so that the dictionary alone is at fault.
    if (withDocumentList) {
        QStringList pages;
        for (const char *page : {"atraso.html", "index.html", "latin.html", "pitch.html", "volume.html"})
            pages << docs->ref(QString::fromLatin1(page));
        QVERIFY(DocumentListFile::save(docList, pages));
    }
    openWindow();
    showSearchTab();
    QCOMPARE(search(QStringLiteral("atraso")), (QStringList{"Atraso da voz", "Pitch", "Volume"}));
    QStringList pages;
    QVERIFY(DocumentListFile::load(docList, &pages));
    QCOMPARE(pages.size(), 5);
    QVERIFY(QFileInfo(dict).size() > 100);
}

void HelpSearchTabTest::warningBoxes_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("message");
    QTest::newRow("three quotes") << "\"ajuste\" fino\"" << "The closing quotation mark is missing.";
    QTest::newRow("mixed quotes") << "'ajuste fino" << "The closing quotation mark is missing.";
    QTest::newRow("wildcard in a phrase") << "\"ajuste fi*\"" << "Using a wildcard within phrases is not allowed.";
}

void HelpSearchTabTest::warningBoxes()
{
    QFETCH(QString, query);
    QFETCH(QString, message);
    openWindow();
    showSearchTab();
    QCOMPARE(search(QStringLiteral("pitch")), QStringList{"Pitch"});
    ModalAnswerer answerer;
    search(query);
    QTRY_COMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Full Text Search"));
    QCOMPARE(answerer.seen().at(0).text, message);
    QCOMPARE(answerer.seen().at(0).icon, QMessageBox::Warning);
    // The last results stay.
    QCOMPARE(resultTitles(), QStringList{"Pitch"});
}

void HelpSearchTabTest::resultShownWithTheTermsMarked()
{
    openWindow();
    showSearchTab();
    QCOMPARE(search(QStringLiteral("\"ajuste fino\" atraso")), (QStringList{"Atraso da voz", "Volume"}));
    auto *box = child<QListWidget>(panel(), "resultBox");
    emit box->itemActivated(box->item(0));
    QTRY_COMPARE(window->browsers()->currentPage()->source().toString(), docs->url(QStringLiteral("atraso.html")));

    QTextDocument *page = window->browsers()->currentPage()->document();
    const auto markedColour = [&](const QString &text) {
        const QTextCursor hit = page->find(text, 0, QTextDocument::FindWholeWords);
        return hit.isNull() ? QColor() : hit.charFormat().foreground().color();
    };
    QCOMPARE(markedColour(QStringLiteral("ajuste fino")), QColor(Qt::red)); // the phrase whole
    QCOMPARE(markedColour(QStringLiteral("atraso")), QColor(Qt::red));
    QVERIFY(markedColour(QStringLiteral("voz")) != QColor(Qt::red));
}

// A title holds text, not markup: a lone '<' is a character and references are decoded.
void HelpSearchTabTest::resultTitlesAreThePagesPlainTitles()
{
    writeText(docs->path(QStringLiteral("pitch.html")), utf8Page("Atraso < 50 ms", "<p>O pitch muda; o atraso fica.</p>"));
    writeText(docs->path(QStringLiteral("volume.html")),
              utf8Page("Seta &rarr; volume", "<p>Volume e ganho, sem atraso. Ajuste o fino.</p>"));
    openWindow();
    showSearchTab();
    QCOMPARE(search(QStringLiteral("atraso")),
             (QStringList{"Atraso da voz", "Atraso < 50 ms", QString::fromUtf8("Seta \u2192 volume")}));
}

void HelpSearchTabTest::resultMenuOpensTheDocumentInANewTab()
{
    openWindow();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    showSearchTab();
    QCOMPARE(search(QStringLiteral("atraso")), (QStringList{"Atraso da voz", "Pitch", "Volume"}));
    auto *box = child<QListWidget>(panel(), "resultBox");
    QTest::qWait(20); // laid out
    const QPoint at = box->visualItemRect(box->item(1)).center();
    TabbedBrowser *tabs = window->browsers();
    const int before = tabs->pageList().size();
    onNextPopup([](QWidget *w) { chooseMenuEntry(w, QStringLiteral("Abrir link em novo separador")); });
    QMetaObject::invokeMethod(box, "customContextMenuRequested", Q_ARG(QPoint, at));
    QCOMPARE(tabs->pageList().size(), before + 1);
    QCOMPARE(tabs->currentPage(), tabs->pageList().last());
    QCOMPARE(tabs->currentPage()->source().toString(), docs->url(QStringLiteral("pitch.html")));
    dropPopupWatchers();
}

void HelpSearchTabTest::validatorRefusesOtherCharacters()
{
    openWindow();
    showSearchTab();
    auto *edit = child<QLineEdit>(panel(), "termsEdit");
    auto *button = child<QPushButton>(panel(), "searchButton");
    QVERIFY(!button->isEnabled());
    edit->clear();
    // Typed one key at a time, as a keyboard does (keyClicks knows ASCII only).
    for (const QChar c : QString::fromUtf8("a#t.r(a)s+o Ação \"x*\" 'y' `z`-_")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
    QCOMPARE(edit->text(), QString::fromUtf8("atraso Ação \"x*\" 'y' `z`-_"));
    QVERIFY(button->isEnabled());
}

// The manual beside the executable, through its real profile: found by word, wildcard and
// phrase, every result titled, and every page of it indexed.
void HelpSearchTabTest::installedDocumentation()
{
    const QString folder = QStringLiteral(KALVORO_HELP_BUILD_DIR) + QStringLiteral("/pt");
    config.reset(); // before the next one: a configuration going clears Config::current
    config.reset(Config::loadConfig(folder + QStringLiteral("/helpIndex.adp")));
    QVERIFY(config);
    openWindow();
    showSearchTab();
    QStringList pages;
    QVERIFY(DocumentListFile::load(cacheFile(QStringLiteral("indexdb40.doc."), config->currentProfileName()), &pages));
    QCOMPARE(pages.size(), QDir(folder).entryList({QStringLiteral("*.html")}).size());

    const QStringList word = search(QString::fromUtf8("latência"));
    QVERIFY2(word.size() >= 2, qPrintable(word.join(QLatin1Char('|'))));
    QCOMPARE(search(QString::fromUtf8("latên*")).size(), word.size());
    QVERIFY(search(QStringLiteral("*")).size() == pages.size());
    const QStringList phrase = search(QStringLiteral("\"tempo real\""));
    QVERIFY(!phrase.isEmpty());
    for (const QString &title : word + phrase)
        QVERIFY2(!title.isEmpty() && title != QLatin1String("Untitled") && !title.contains(QLatin1Char('/')), qPrintable(title));
}

QTEST_MAIN(HelpSearchTabTest)
#include "HelpSearchTabTest.moc"
