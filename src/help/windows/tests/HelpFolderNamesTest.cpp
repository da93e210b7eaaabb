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

class HelpFolderNamesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initHelpResources(); }
    void init() { clearCaches(); }
    void cleanup() { QSettings().clear(); }

    void documentationUnderTheFolder_data();
    void documentationUnderTheFolder();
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
    panel->setupFullTextIndex();
    auto *terms = child<QLineEdit>(panel, "termsEdit");
    terms->setText(QStringLiteral("page"));
    QTest::keyClick(terms, Qt::Key_Return);
    auto *results = child<QListWidget>(panel, "resultBox");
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

QTEST_MAIN(HelpFolderNamesTest)
#include "HelpFolderNamesTest.moc"
