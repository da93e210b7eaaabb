// Pages whose layout would freeze the program: refused when they are not text, shown with break
// opportunities when a run of text has none, the window turning throughout.

#include "GuiTurns.h"
#include "HelpTestWindow.h"
#include "Index.h"
#include "PageText.h"
#include "TestFiles.h"

#include <QAbstractTextDocumentLayout>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTest>

using namespace assistantLib;

namespace {

// Loads the page into the window's tab from inside the event loop, lays it out whole, and gives
// the fewest GUI thread turns of any slice of sliceMs from the link to the end of the layout
// (-1 when it took less than one slice).
int fewestTurnsWhileShown(HelpTestWindow &t, const QString &file, int sliceMs)
{
    GuiTurns turns;
    bool done = false;
    std::int64_t from = 0;
    std::int64_t to = 0;
    QTimer::singleShot(0, [&] {
        from = turns.now();
        t.load(file);
        QTextDocument *document = t.page()->document();
        document->documentLayout()->blockBoundingRect(document->lastBlock());
        QCoreApplication::processEvents();
        to = turns.now();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return turns.fewestPerSlice(from, to, sliceMs);
}

// The lines the page is laid out in.
int laidOutLines(const QTextDocument *document)
{
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    return lines;
}

QString withoutBreaks(QString text)
{
    return text.remove(QChar(0x200b));
}

// The longest run of characters without a blank or a break opportunity.
int longestRun(const QString &text)
{
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() || c == QChar(0x200b) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

// The bytes of a literal that holds NULs, without its closing one: counted by the compiler.
template <int N>
QByteArray literalBytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

} // namespace

class HelpPageBoundsTest : public QObject
{
    Q_OBJECT

private slots:
    void pagesThatAreNotText_data();
    void pagesThatAreNotText();
    void unbrokenRunsAreShownWrapped_data();
    void unbrokenRunsAreShownWrapped();
    void realPagesAreShownAsTheyStand();
};

void HelpPageBoundsTest::pagesThatAreNotText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty: a sparse file just under the page cap
    QTest::addColumn<bool>("shown");
    QTest::newRow("NUL bytes up to the cap") << "nul.html" << QByteArray() << false;
    QTest::newRow("one NUL in a page") << "one.html" << literalBytes("<html><body><p>a\0b</p></body></html>") << false;
    QTest::newRow("no markup in an HTML page") << "words.html" << QByteArray("only words, no tags < 3\n") << false;
    QTest::newRow("an empty HTML page") << "empty.htm" << QByteArray() + "" << false;
    QTest::newRow("a picture named as a page") << "picture.html" << literalBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR") << false;
    // UTF-16 holds NUL bytes, but no NUL character.
    QTest::newRow("UTF-16 with its mark") << "utf16.html"
                                          << literalBytes("\xff\xfe<\0p\0>\0o\0l\0\xe1\0<\0/\0p\0>\0") << true;
    QTest::newRow("plain text named as text") << "notes.txt" << QByteArray("only words, no tags\n") << true;
}

void HelpPageBoundsTest::pagesThatAreNotText()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, shown);
    HelpTestWindow t;
    const QString file = t.docs.path(name);
    if (QTest::currentDataTag() == QByteArray("NUL bytes up to the cap"))
        QVERIFY(TestFiles::writeSparse(file, Index::maxPageBytes));
    else
        QVERIFY(TestFiles::writeAll(file, bytes));
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    // Refused before any layout: the same page and message as for a file over the cap. (Laid
    // out, a megabyte of NUL characters froze the window for a minute and a half.)
    QVERIFY(fewestTurnsWhileShown(t, file, 5000) != 0);
    const QString text = t.page()->toPlainText();
    const QString link = QUrl::fromLocalFile(file).toString();
    QCOMPARE(text.contains("The page could not be found"), !shown);
    if (!shown) {
        QVERIFY(text.contains(link));
        QCOMPARE(t.window->statusBar()->currentMessage(), QString("Failed to open link: '%1'").arg(link));
    } else {
        QCOMPARE(t.page()->source().toLocalFile(), file);
    }
}

void HelpPageBoundsTest::unbrokenRunsAreShownWrapped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("a megabyte of one word in HTML") << "word.html" << QByteArray("<html><body><p>")
                                                    << QByteArray("</p></body></html>");
    QTest::newRow("a megabyte of one word in plain text") << "word.txt" << QByteArray() << QByteArray("\n");
    QTest::newRow("a megabyte of one word in bold, with entities")
        << "bold.html" << QByteArray("<html><body><p>&amp;<b>") << QByteArray("&eacute;</b></p></body></html>");
}

// One word of a megabyte: every character shown, in runs of at most the bound, and the window
// turning while it is laid out (a slice of 10 s without a turn is the freeze seen before: a
// minute for the text browser alone).
void HelpPageBoundsTest::unbrokenRunsAreShownWrapped()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    HelpTestWindow t;
    const QByteArray word(1024 * 1024, 'a');
    const QString file = t.docs.path(name);
    QVERIFY(TestFiles::writeAll(file, head + word + tail));
    t.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
    QVERIFY(fewestTurnsWhileShown(t, file, 10000) != 0);
    QCOMPARE(t.page()->source().toLocalFile(), file);
    const QString text = t.page()->toPlainText();
    QVERIFY(withoutBreaks(text).contains(QString::fromLatin1(word)));
    QVERIFY(longestRun(text) <= PageText::maxUnbrokenRun + 2);
    // Wrapped at the window's width, not one line off its edge.
    QVERIFY(laidOutLines(t.page()->document()) > 1000);
}

// The manual's own kind of page is left as it is: markup, entities, a style sheet with a long
// run, a preformatted block.
void HelpPageBoundsTest::realPagesAreShownAsTheyStand()
{
    const QString css = QString(PageText::maxUnbrokenRun * 2, QLatin1Char('x'));
    const QString html = "<html><head><style>p{color:red}/*" + css + "*/</style></head><body>"
                         "<h1>Atra&ccedil;&atilde;o</h1><p>O atraso da voz, em <b>ms</b>.</p>"
                         "<pre>uma linha</pre><img src=\"data:image/png;base64," + css + "\"></body></html>";
    QString text;
    QVERIFY(PageText::prepare(html.toUtf8(), QStringLiteral("a.html"), &text));
    QCOMPARE(text, html);
}

QTEST_MAIN(HelpPageBoundsTest)
#include "HelpPageBoundsTest.moc"
