// The full-text index's build: the tokeniser, the charset a page names, the progress signal,
// the stop when the program quits, the 16-bit limits and which files are read at all. Real
// pages in a temporary folder.

#include "DocumentationTree.h"
#include "Index.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>

using namespace assistantLib;

namespace {

class FullTextIndexTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // The terms one page gives, with their frequencies.
    QMap<QString, int> termsOf(const QByteArray &page)
    {
        Index index({DocumentationTree::writePage(dir.path(), QStringLiteral("p.html"), page)});
        EXPECT_EQ(index.buildIndex(), 0);
        QMap<QString, int> terms;
        for (auto it = index.dictionary.cbegin(); it != index.dictionary.cend(); ++it) {
            EXPECT_EQ(it->postings.size(), 1);
            EXPECT_EQ(it->postings.first().document, 0);
            terms.insert(it.key(), it->postings.first().frequency);
        }
        return terms;
    }
};

QMap<QString, int> counts(std::initializer_list<std::pair<const char16_t *, int>> list)
{
    QMap<QString, int> m;
    for (const auto &p : list)
        m.insert(QString::fromUtf16(p.first), p.second);
    return m;
}

} // namespace

TEST_F(FullTextIndexTest, Tokeniser)
{
    const QString w63(63, QLatin1Char('w'));
    struct Case {
        QString text;
        QMap<QString, int> terms;
    };
    const Case cases[] = {
        {QString::fromUtf16(u"AÇÃO &amp; Ação"), counts({{u"ação", 2}})},
        {QStringLiteral("AT&T rocks; fine"), counts({{u"at", 1}, {u"fine", 1}})},
        {QStringLiteral("a>bc;de"), counts({{u"bc", 1}, {u"de", 1}})},
        {QStringLiteral("<p class=\"titulo grande\">texto</p><!-- nota -->"), counts({{u"texto", 1}})},
        {QStringLiteral("x_1 item2 a b 7"), counts({{u"x_1", 1}, {u"item2", 1}})},
        {QStringLiteral("amp nbsp &nbsp; AMP ampere"), counts({{u"ampere", 1}})},
        {QStringLiteral("2026 v2 V2"), counts({{u"2026", 1}, {u"v2", 2}})},
        {QString::fromUtf16(u"Über ÑANDÚ Öl"), counts({{u"über", 1}, {u"ñandú", 1}, {u"öl", 1}})},
        {QStringLiteral("fim.Inicio,meio"), counts({{u"fim", 1}, {u"inicio", 1}, {u"meio", 1}})},
        {QStringLiteral("tag<b>em</b>meio"), counts({{u"tag", 1}, {u"em", 1}, {u"meio", 1}})},
        {QStringLiteral("sem fim <b"), counts({{u"sem", 1}, {u"fim", 1}})},
        {QString(), {}},
        // 63 characters make one term; the 64th is lost; from the 65th a new word starts.
        {w63, {{w63, 1}}},
        {w63 + QLatin1Char('X'), {{w63, 1}}},
        {w63 + QStringLiteral("XYZ"), {{w63, 1}, {QStringLiteral("yz"), 1}}},
        {QString(62, QLatin1Char('w')), {{QString(62, QLatin1Char('w')), 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(termsOf(c.text.toUtf8()), c.terms);
    }
}

TEST_F(FullTextIndexTest, CharsetOfFirstMetaTag)
{
    struct Case {
        const char *head;
        const char *charset;
    };
    const Case cases[] = {
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=ISO-8859-1\">", "iso-8859-1"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html;charset=windows-1252\">", "windows-1252"},
        {"<meta charset=\"iso-8859-15\">", "iso-8859-15"},
        {"<meta charset='latin1'>", "latin1"},
        {"<meta content=text/html;charset=iso-8859-1><title>x</title>", "iso-8859-1"},
        {"<meta name=\"author\"><meta charset=\"iso-8859-1\">", "utf-8"}, // only the first tag counts
        {"<title>sem meta</title>", "utf-8"},
        {"<meta charset=>", "utf-8"},
        {"", "utf-8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(Index::charsetOf(QByteArray("<html><head>") + c.head + "</head></html>"), QLatin1String(c.charset));
        QFile file(dir.filePath(QStringLiteral("meta.html")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("<head>") + c.head + "</head>");
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        Index index({});
        EXPECT_EQ(index.detectCharset(&file), QLatin1String(c.charset));
        EXPECT_EQ(file.pos(), 0); // put back at its start for the reader
    }
}

TEST_F(FullTextIndexTest, PagesDecodedWithTheirCharset)
{
    const QByteArray latin1Body = QString::fromUtf16(u"Configuração do áudio").toLatin1();
    struct Case {
        const char *meta;
        QByteArray body;
        bool found; // "configuração" and "áudio" are terms
    };
    const Case cases[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", latin1Body, true},
        {"<meta charset=\"utf-8\">", QString::fromUtf16(u"Configuração do áudio").toUtf8(), true},
        {"", QString::fromUtf16(u"Configuração do áudio").toUtf8(), true},
        // Latin-1 bytes without a charset are read as UTF-8 and do not give the words.
        {"", latin1Body, false},
        // An unknown charset falls back to UTF-8.
        {"<meta charset=\"x-desconhecido\">", QString::fromUtf16(u"Configuração do áudio").toUtf8(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.meta);
        const QMap<QString, int> terms = termsOf(QByteArray("<html><head>") + c.meta + "</head><body>" + c.body + "</body></html>");
        EXPECT_EQ(terms.contains(QString::fromUtf16(u"configuração")), c.found);
        EXPECT_EQ(terms.contains(QString::fromUtf16(u"áudio")), c.found);
        EXPECT_TRUE(terms.contains(QStringLiteral("do")));
    }
}

TEST_F(FullTextIndexTest, ProgressSignals)
{
    const QStringList pages = DocumentationTree::writeTree(dir.path(), 1000, 3, 100);
    struct Case {
        int documents;
        int result;
        int last; // values run 1, 2, ..., last
    };
    const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {99, 0, 99}, {150, 0, 150}, {199, 0, 199}, {250, 0, 125}, {1000, 0, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.documents);
        Index index(pages.mid(0, c.documents));
        QList<int> values;
        QObject::connect(&index, &Index::indexingProgress, [&](int v) { values.append(v); });
        EXPECT_EQ(index.buildIndex(), c.result);
        QList<int> expected;
        for (int v = 1; v <= c.last; ++v)
            expected.append(v);
        EXPECT_EQ(values, expected);
    }
}

// The program's quit, asked for while the build runs: the build runs inside an event handler,
// as the panel runs it, and the quit comes in the events the progress slot processes, as the
// user's does. Qt ends the event loop only once the build has returned, so the build itself
// must stop before its next page.
TEST_F(FullTextIndexTest, QuitDuringTheBuildStopsItBeforeTheNextPage)
{
    int argc = 1;
    char name[] = "full_text_index_test";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QStringList pages = DocumentationTree::writeTree(dir.path(), 10, 3, 100);
    Index index(pages);
    int emitted = 0;
    QObject::connect(&index, &Index::indexingProgress, [&](int) {
        if (++emitted == 3)
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    });
    int result = 0;
    QTimer::singleShot(0, &app, [&] { result = index.buildIndex(); });
    EXPECT_EQ(app.exec(), 0);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(emitted, 3);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(index.dictionary.contains(DocumentationTree::uniqueWord(k)), k < 3) << k;
    // The program is ending: a later build stops before its first page.
    index.dictionary.clear();
    EXPECT_EQ(index.buildIndex(), -1);
    EXPECT_TRUE(index.dictionary.isEmpty());
}

// Only the program's end stops a build: Kalvoro lives on in the tray when its last window
// (a message box, the help window) closes. Both happen for real in the middle of the build.
TEST_F(FullTextIndexTest, QuittingAbortsClosingTheLastWindowDoesNot)
{
    int argc = 1;
    char name[] = "full_text_index_test";
    char *argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false); // as the program has it
    const QStringList pages = DocumentationTree::writeTree(dir.path(), 5, 3, 100);
    const struct {
        const char *what;
        bool quit;
        int result;
        int lastPageIndexed;
    } cases[] = {{"the last window closes", false, 0, 4}, {"the program quits", true, -1, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QWindow window;
        window.show();
        int lastWindowClosed = 0;
        const QMetaObject::Connection counter =
            QObject::connect(&app, &QGuiApplication::lastWindowClosed, [&] { ++lastWindowClosed; });
        Index index(pages);
        QObject::connect(&index, &Index::indexingProgress, [&](int v) {
            if (v == 2) {
                if (c.quit)
                    QCoreApplication::quit();
                else
                    window.close();
            }
        });
        int result = 1;
        QTimer::singleShot(0, &app, [&] {
            result = index.buildIndex();
            QCoreApplication::quit();
        });
        EXPECT_EQ(app.exec(), 0);
        QObject::disconnect(counter);
        EXPECT_EQ(lastWindowClosed, c.quit ? 0 : 1);
        EXPECT_EQ(result, c.result);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(index.dictionary.contains(DocumentationTree::uniqueWord(k)), k <= c.lastPageIndexed) << k;
    }
}

TEST_F(FullTextIndexTest, FrequencySaturatesAt32767)
{
    QByteArray page;
    for (int i = 0; i < 40000; ++i)
        page += "eco ";
    page += "raro";
    const QMap<QString, int> terms = termsOf(page);
    EXPECT_EQ(terms.value(QStringLiteral("eco")), 32767);
    EXPECT_EQ(terms.value(QStringLiteral("raro")), 1);
}

TEST_F(FullTextIndexTest, IndexingStopsAt32768Documents)
{
    // One page listed again and again: each listing is a document of its own.
    const QString page = DocumentationTree::writeHtml(dir.path(), QStringLiteral("p.html"), QStringLiteral("t"),
                                                      QStringLiteral("palavra"));
    QStringList list;
    for (int i = 0; i < Index::maxDocuments + 5; ++i)
        list.append(page);
    Index index(list);
    EXPECT_EQ(index.buildIndex(), 0);
    EXPECT_EQ(index.documents.size(), Index::maxDocuments);
    const QVector<Posting> postings = index.dictionary.value(QStringLiteral("palavra")).postings;
    ASSERT_EQ(postings.size(), Index::maxDocuments);
    EXPECT_EQ(postings.first().document, 0);
    EXPECT_EQ(postings.last().document, 32767);
    EXPECT_EQ(index.search({QStringLiteral("palavra")}, {}, {}).size(), Index::maxDocuments);
}

TEST_F(FullTextIndexTest, OnlyRegularFilesOfBoundedSizeAreRead)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.html"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(dir.path()).mkdir(QStringLiteral("pasta.html"));
    const QString big = DocumentationTree::writePage(dir.path(), QStringLiteral("big.html"), "grande ");
    QFile(QUrl(big).toLocalFile()).resize(Index::maxPageBytes + 1);
    const QStringList list = {
        QUrl::fromLocalFile(fifo).toString(),
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("pasta.html"))).toString(),
        big,
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.html"))).toString(),
        DocumentationTree::writePage(dir.path(), QStringLiteral("ok.html"), "certo"),
    };
    Index index(list);
    EXPECT_EQ(index.buildIndex(), 0); // returns at all: the pipe was never opened
    EXPECT_EQ(index.dictionary.keys(), QStringList{QStringLiteral("certo")});
    // Unreadable pages keep their numbers.
    EXPECT_EQ(index.dictionary.value(QStringLiteral("certo")).postings.first().document, 4);
    EXPECT_EQ(index.titleOfDocument(list.at(0)), fifo);
    EXPECT_TRUE(index.search({QStringLiteral("certo")}, {QStringLiteral("certo")}, {QStringLiteral("certo")}).size() == 1);
}

TEST_F(FullTextIndexTest, PageListedTwiceIsIndexedTwice)
{
    const QString page = DocumentationTree::writePage(dir.path(), QStringLiteral("p.html"), "casa casa");
    Index index({page, page});
    EXPECT_EQ(index.buildIndex(), 0);
    const QVector<Posting> postings = index.dictionary.value(QStringLiteral("casa")).postings;
    ASSERT_EQ(postings.size(), 2);
    EXPECT_EQ(postings.at(0).document, 0);
    EXPECT_EQ(postings.at(1).document, 1);
    EXPECT_EQ(postings.at(1).frequency, 2);
}
