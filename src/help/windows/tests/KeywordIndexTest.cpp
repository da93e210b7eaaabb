// The keyword list's model and the keyword-index order, without widgets: which keywords a
// typed text shows, which one it selects, and in which orders the list and the cache hold them.

#include "IndexListModel.h"
#include "KeywordLink.h"

#include <QTest>

#include <algorithm>

using namespace assistantLib;

// Each test function builds its own IndexListModel, so nothing carries over from one test to the
// next, and QTEST_GUILESS_MAIN runs them without any widget.
class KeywordIndexTest : public QObject
{
    Q_OBJECT

private slots:
    void filter_data();
    void filter();
    void everyAccentedLetterMatchesItsBaseLetter();
    void shownOrderAndFileOrder();
    void linksOfAKeywordNewestFirst();
    void keywordsCannotBeEdited();
};

// Each row adds the keywords in the given order, each linked to "file:/" plus itself, then passes
// pattern and typed to applyFilter; shown is the list left afterwards and selected is the keyword
// at the returned index, where an empty selected means an invalid index.
void KeywordIndexTest::filter_data()
{
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("selected");

    // In both rows the filtered list is in code-unit order: AÇÃO (Ç is 0xC7) precedes Ação (ç is
    // 0xE7), and acao, with its lower-case a, comes last; bola never matches.
    const QStringList accents = {QString::fromUtf8("Ação"), QStringLiteral("acao"), QString::fromUtf8("AÇÃO"),
                                 QStringLiteral("bola")};
    // Here the selection is acao rather than AÇÃO, the first one shown, because acao has the same
    // letter case as the typed ação once ç and ã are read as c and a.
    QTest::newRow("accented typing finds every spelling")
        << accents << QString::fromUtf8("ação") << QString::fromUtf8("ação")
        << QStringList{QString::fromUtf8("AÇÃO"), QString::fromUtf8("Ação"), QStringLiteral("acao")}
        << QStringLiteral("acao");
    // The first stored keyword of the same length wins while none equals the text exactly.
    QTest::newRow("plain typing finds the accented ones")
        << accents << QStringLiteral("ACAO") << QStringLiteral("ACAO")
        << QStringList{QString::fromUtf8("AÇÃO"), QString::fromUtf8("Ação"), QStringLiteral("acao")}
        << QString::fromUtf8("AÇÃO");

    const QStringList edits = {QStringLiteral("edit"), QStringLiteral("editIndex"), QStringLiteral("Edit"),
                               QStringLiteral("other")};
    // Edit is shown before edit because E (0x45) sorts before e (0x65) in code units; other is
    // filtered out.
    QTest::newRow("exact spelling wins over stored order")
        << edits << "edit" << "edit" << QStringList{"Edit", "edit", "editIndex"} << "edit";
    // With no exact edit, Edit is chosen over editIndex, which also starts with the text but is
    // longer.
    QTest::newRow("same length when the exact one is missing")
        << QStringList{"editIndex", "Edit"} << "edit" << "edit" << QStringList{"Edit", "editIndex"} << "Edit";
    QTest::newRow("prefix: first in stored order")
        << edits << "ed" << "ed" << QStringList{"Edit", "edit", "editIndex"} << "Edit";
    QTest::newRow("empty text shows all, selects row 0")
        << QStringList{"b", "a", "c"} << "" << "" << QStringList{"a", "b", "c"} << "a";
    // Both keywords contain ab without starting with it, so both are shown and row 0 is selected.
    QTest::newRow("nothing starts with it: row 0")
        << QStringList{"xab", "yab"} << "ab" << "ab" << QStringList{"xab", "yab"} << "xab";
    // set.*Text matches setText and setPlainText but neither setTitle nor text; setPlainText comes
    // first because P sorts before T.
    QTest::newRow("camel-case pattern")
        << QStringList{"setText", "setPlainText", "setTitle", "text"} << "set.*Text" << "setText"
        << QStringList{"setPlainText", "setText"} << "setText";
    // a( is not a valid regular expression because its group is never closed, so only keywords
    // containing those two characters remain: a(b, but not ab or (a.
    QTest::newRow("invalid expression falls back to containment")
        << QStringList{"a(b", "ab", "(a"} << "a(" << "a(" << QStringList{"a(b"} << "a(b";
    QTest::newRow("no match: empty list") << QStringList{"a", "b"} << "zz" << "zz" << QStringList{} << "";
}

void KeywordIndexTest::filter()
{
    QFETCH(QStringList, keywords);
    QFETCH(QString, pattern);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, selected);
    IndexListModel model;
    for (const QString &k : keywords)
        model.addLink(k, QStringLiteral("file:/") + k);
    const QModelIndex index = model.applyFilter(pattern, typed);
    QCOMPARE(model.stringList(), shown);
    // An empty selected column stands for an invalid index, so keywordAt is only asked for a row
    // that exists.
    QCOMPARE(index.isValid(), !selected.isEmpty());
    if (index.isValid())
        QCOMPARE(model.keywordAt(index.row()), selected);
}

void KeywordIndexTest::everyAccentedLetterMatchesItsBaseLetter()
{
    const QString accented = QString::fromUtf8("ÁÀÉÈÍÌÒÓÚÙáàéèíìóòúùÇçÃÕãõÂÊÎÔÛâêîôû");
    const QString base = QStringLiteral("AAEEIIOOUUaaeeiioouuCcAOaoAEIOUaeiou");
    // The two strings pair letter by letter, so they must have the same length for base.at(i) to
    // stay in range.
    QCOMPARE(accented.length(), base.length());
    for (int i = 0; i < accented.length(); ++i) {
        // The letter sits between x and y, beside the decoy xzy of the same length, so only that
        // one letter decides whether a keyword matches.
        const QString withAccent = QStringLiteral("x") + accented.at(i) + QStringLiteral("y");
        const QString plain = QStringLiteral("x") + base.at(i) + QStringLiteral("y");
        IndexListModel model;
        model.addLink(withAccent, QStringLiteral("a"));
        model.addLink(QStringLiteral("xzy"), QStringLiteral("b"));
        QModelIndex index = model.applyFilter(plain, plain);
        QCOMPARE(model.stringList(), QStringList{withAccent});
        QCOMPARE(model.keywordAt(index.row()), withAccent);

        // This checks the other direction: typing the accented form must also find the plain
        // stored keyword.
        IndexListModel reverse;
        reverse.addLink(plain, QStringLiteral("a"));
        reverse.addLink(QStringLiteral("xzy"), QStringLiteral("b"));
        index = reverse.applyFilter(withAccent, withAccent);
        QCOMPARE(reverse.stringList(), QStringList{plain});
    }
}

void KeywordIndexTest::shownOrderAndFileOrder()
{
    const QStringList keywords = {QStringLiteral("Bola"), QString::fromUtf8("Ábaco"), QStringLiteral("abaco"),
                                  QString::fromUtf8("água"), QStringLiteral("Zebra")};
    // Shown: accents and case ignored, so Ábaco sits beside abaco, before Bola.
    IndexListModel model;
    for (const QString &k : keywords)
        model.addLink(k, QStringLiteral("l"));
    // After refresh the list is in accent- and case-ignoring order, so Bola, which comes first in
    // code units, moves after água.
    model.refresh();
    QCOMPARE(model.stringList(), (QStringList{QStringLiteral("abaco"), QString::fromUtf8("Ábaco"),
                                              QString::fromUtf8("água"), QStringLiteral("Bola"),
                                              QStringLiteral("Zebra")}));
    QVERIFY(compareIgnoringAccents(QString::fromUtf8("Ábaco"), QStringLiteral("Bola")));
    // compareIgnoringAccents does not put abaco before Ábaco, yet the expected list above shows
    // abaco first, which is the order they already have in code units, where a (0x61) precedes Á
    // (0xC1).
    QVERIFY(!compareIgnoringAccents(QStringLiteral("abaco"), QString::fromUtf8("Ábaco")));
    // A proper prefix orders before the longer keyword it begins.
    QVERIFY(compareIgnoringAccents(QStringLiteral("ab"), QStringLiteral("abc")));
    // Stored (code units) puts capitals first: the multimap's own order.
    QVERIFY(QStringLiteral("Bola") < QStringLiteral("abaco"));

    // The cache file: stripped and lowered, then code units.
    QList<KeywordLink> records;
    for (const QString &k : keywords)
        records.append({k, QStringLiteral("l")});
    std::sort(records.begin(), records.end());
    QStringList folded;
    for (const KeywordLink &r : records)
        folded << (r.keyword == QStringLiteral("Zebra") ? QStringLiteral("zebra") : r.keyword.toLower());
    QCOMPARE(folded.mid(0, 2).count(), 2);
    // KeywordLink's order puts neither abaco before ÁBACO nor the reverse (checked below), and
    // std::sort is not stable, so Ábaco and abaco may come out in either order.
    QVERIFY(QStringList({QStringLiteral("abaco"), QString::fromUtf8("ábaco")}).contains(folded.at(0)));
    // água follows both of them, since agua sorts after abaco once its accent is set aside.
    QCOMPARE(folded.at(2), QString::fromUtf8("água"));
    QCOMPARE(folded.at(3), QStringLiteral("bola"));
    QCOMPARE(folded.at(4), QStringLiteral("zebra"));
    QVERIFY(!(KeywordLink(QStringLiteral("abaco"), {}) < KeywordLink(QString::fromUtf8("ÁBACO"), {})));
    QVERIFY(!(KeywordLink(QString::fromUtf8("ÁBACO"), {}) < KeywordLink(QStringLiteral("abaco"), {})));
}

void KeywordIndexTest::linksOfAKeywordNewestFirst()
{
    IndexListModel model;
    model.addLink(QStringLiteral("k"), QStringLiteral("file:/1"));
    model.addLink(QStringLiteral("k"), QStringLiteral("file:/2"));
    model.addLink(QStringLiteral("j"), QStringLiteral("file:/3"));
    model.refresh();
    QCOMPARE(model.stringList(), (QStringList{QStringLiteral("j"), QStringLiteral("k")}));
    // k has two links and is row 1 after refresh; its links come back with the one added last
    // first.
    QCOMPARE(model.linksAt(1), (QStringList{QStringLiteral("file:/2"), QStringLiteral("file:/1")}));
    // Rows out of range, whether past the end or negative, give empty results.
    QVERIFY(model.linksAt(5).isEmpty());
    QVERIFY(model.keywordAt(-1).isEmpty());
}

void KeywordIndexTest::keywordsCannotBeEdited()
{
    IndexListModel model;
    model.addLink(QStringLiteral("k"), QStringLiteral("l"));
    model.refresh();
    const Qt::ItemFlags flags = model.flags(model.index(0, 0));
    QVERIFY(!(flags & Qt::ItemIsEditable));
    QVERIFY(flags & Qt::ItemIsSelectable);
}

QTEST_GUILESS_MAIN(KeywordIndexTest)
#include "KeywordIndexTest.moc"
