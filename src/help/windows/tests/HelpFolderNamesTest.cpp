// The manual installed under a folder whose name a URL would misread ("C#docs", "a%20b",
// "what?"), through a real profile file: the start page, Home, the Go action, the contents,
// the keyword index, the full-text search and the about box all reach the folder's pages.
// A plain folder name is the control. Offscreen, in a real help window.

#include "PanelTesting.h"

#include "HelpDocTree.h"
#include "HelpWindow.h"
#include "ModalAnswerer.h"
#include "TabbedBrowser.h"

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTabWidget>
#include <QToolBar>

using namespace assistantLib;
using namespace PanelTesting;

namespace {

// The full-text search tab set up, the terms typed and Return pressed: its list of results.
QListWidget *searchFor(HelpDialog *panel, const QString &words)
{
    panel->setupFullTextIndex();
    auto *terms = child<QLineEdit>(panel, "termsEdit");
    terms->setText(words);
    QTest::keyClick(terms, Qt::Key_Return);
    return child<QListWidget>(panel, "resultBox");
}

} // namespace

class HelpFolderNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initHelpResources(); }
    void init() { clearCaches(); }
    void cleanup() { QSettings().clear(); }

    void documentationUnderTheFolder_data();
    void documentationUnderTheFolder();
    void searchResultsAndRestoredTabsShowTheirPages_data() { documentationUnderTheFolder_data(); }
    void searchResultsAndRestoredTabsShowTheirPages();
};

void HelpFolderNamesTest::documentationUnderTheFolder_data()
{
    QTest::addColumn<QString>("folderName");
    for (const char *name : {"C#docs", "a%20b", "what?", "plain"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void HelpFolderNamesTest::documentationUnderTheFolder()
{
    QFETCH(QString, folderName);
    QTemporaryDir root;
    const QString folder = root.path() + QLatin1Char('/') + folderName;
    const QString profile = HelpDocTree::writeProfile(folder, QStringLiteral("pasta"), 3);
    QImage icon(8, 8, QImage::Format_RGB32);
    icon.fill(Qt::blue);
    QVERIFY(icon.save(folder + QStringLiteral("/book.png"))); // the set's icon makes its Go action
    const auto file = [&](const char *name) { return folder + QLatin1Char('/') + QLatin1String(name); };

    ModalAnswerer answers;
    std::unique_ptr<Config> config(Config::loadConfig(profile));
    QVERIFY(config);
    std::unique_ptr<MainWindow> window = makeWindow();
    HelpDialog *panel = window->helpDialog();
    const auto shown = [&] { return window->browsers()->currentPage()->source().toLocalFile(); };
    const auto away = [&] { window->showLink(QUrl::fromLocalFile(file("page1.html")).toString()); };

    // The start page, as the entry asks for it.
    window->showLinks(config->openPages());
    QCOMPARE(shown(), file("index.html"));
    QVERIFY(window->browsers()->currentPage()->toPlainText().contains(QStringLiteral("Index")));
    away();
    window->form.actionGoHome->trigger();
    QCOMPARE(shown(), file("index.html"));
    away();
    QCOMPARE(window->form.goActionToolbar->actions().size(), 1);
    window->form.goActionToolbar->actions().first()->trigger();
    QCOMPARE(shown(), file("index.html"));

    // The contents: an item opens its page, and the page finds its item.
    auto *tabs = child<QTabWidget>(panel, "tabWidget");
    auto *contents = child<QTreeWidget>(panel, "listContents");
    panel->insertContents();
    const QList<QTreeWidgetItem *> items = contents->findItems(QStringLiteral("Page 3"), Qt::MatchRecursive);
    QCOMPARE(items.size(), 1);
    contents->setCurrentItem(items.first());
    panel->showTopic();
    QCOMPARE(shown(), file("page3.html"));
    contents->setCurrentItem(nullptr);
    panel->locateContents(window->browsers()->currentPage()->source().toString());
    QCOMPARE(contents->currentItem(), items.first());

    // The keyword index.
    tabs->setCurrentIndex(1);
    panel->loadIndexFile();
    panel->searchInIndex(QStringLiteral("keyword 2"));
    panel->showTopic();
    QCOMPARE(shown(), file("page2.html"));
    QCOMPARE(window->browsers()->currentPage()->source().fragment(), QStringLiteral("top"));

    // The full-text search: every page read, each result opens.
    tabs->setCurrentIndex(3);
    QListWidget *results = searchFor(panel, QStringLiteral("page"));
    QCOMPARE(results->count(), 3);
    QStringList found;
    for (int row = 0; row < results->count(); ++row) {
        window->showLink(QUrl::fromLocalFile(file("index.html")).toString());
        emit results->itemActivated(results->item(row));
        found << shown();
    }
    found.sort();
    QCOMPARE(found, (QStringList{file("page1.html"), file("page2.html"), file("page3.html")}));

    // The about box reads the profile's about page.
    QVERIFY(answers.seen().isEmpty());
    window->form.actionAboutApplication->trigger();
    QTRY_COMPARE(answers.seen().size(), 1);
    QVERIFY2(answers.seen().first().text.contains(QStringLiteral("Page 1")), qPrintable(answers.seen().first().text));

    window.reset();
}

// Each page is shown with its own text, not merely named: a full-text result, and the tabs a
// window had open, restored at the next start (one tab is shown at once, more one by one).
void HelpFolderNamesTest::searchResultsAndRestoredTabsShowTheirPages()
{
    QFETCH(QString, folderName);
    QTemporaryDir root;
    const QString folder = root.path() + QLatin1Char('/') + folderName;
    const QString profile = HelpDocTree::writeProfile(folder, QStringLiteral("pasta"), 3);
    const auto file = [&](int n) { return folder + QStringLiteral("/page%1.html").arg(n); };
    const auto showsPage = [](HelpWindow *page, int n) {
        const QString text = page->toPlainText();
        return text.contains(QStringLiteral("Page %1").arg(n)) && !text.contains(QStringLiteral("could not be found"));
    };

    ModalAnswerer answers;
    std::unique_ptr<Config> config(Config::loadConfig(profile));
    QVERIFY(config);
    std::unique_ptr<MainWindow> window = makeWindow();
    HelpDialog *panel = window->helpDialog();
    window->showLinks(config->openPages());

    child<QTabWidget>(panel, "tabWidget")->setCurrentIndex(3);
    QListWidget *results = searchFor(panel, QStringLiteral("page"));
    QCOMPARE(results->count(), 3);
    for (int row = 0; row < results->count(); ++row) {
        emit results->itemActivated(results->item(row));
        HelpWindow *page = window->browsers()->currentPage();
        const QString shown = page->source().toLocalFile();
        const int n = QFileInfo(shown).completeBaseName().mid(4).toInt();
        QVERIFY2(n >= 1 && n <= 3 && shown == file(n), qPrintable(shown));
        QVERIFY2(showsPage(page, n), qPrintable(page->toPlainText()));
    }

    for (const QList<int> &open : {QList<int>{2}, QList<int>{2, 3}}) {
        window->showLink(QUrl::fromLocalFile(file(open.first())).toString());
        for (int k = 1; k < open.size(); ++k)
            window->browsers()->newTab(QUrl::fromLocalFile(file(open.at(k))).toString());
        window->saveSettings();
        window.reset();
        config.reset();

        config.reset(Config::loadConfig(profile));
        QVERIFY(config);
        window = makeWindow();
        window->showLinks(config->openPages());
        const auto pages = [&] { return window->browsers()->pageList(); };
        QTRY_COMPARE(pages().size(), open.size());
        for (int k = 0; k < open.size(); ++k) {
            QTRY_COMPARE(pages().at(k)->source().toLocalFile(), file(open.at(k)));
            QVERIFY2(showsPage(pages().at(k), open.at(k)), qPrintable(pages().at(k)->toPlainText()));
        }
    }
    QVERIFY(answers.seen().isEmpty());
    window.reset();
}

QTEST_MAIN(HelpFolderNamesTest)
#include "HelpFolderNamesTest.moc"
