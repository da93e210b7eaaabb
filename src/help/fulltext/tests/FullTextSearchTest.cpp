// Full-text search: the intersection and its ranking, missing and short terms, the wildcard
// rules and their merge, phrases with and without markup, and the titles of the results.

#include "DocumentationTree.h"
#include "Index.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace assistantLib;

namespace {

QVector<Posting> postings(std::initializer_list<std::pair<int, int>> list)
{
    QVector<Posting> v;
    for (const auto &p : list)
        v.append(Posting(qint16(p.first), qint16(p.second)));
    return v;
}

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Documents d0 ... d5 and a dictionary set by hand.
class DictionarySearch : public ::testing::Test
{
protected:
    Index index{{}};

    void SetUp() override
    {
        for (int i = 0; i < 6; ++i)
            index.documents.append(QStringLiteral("d%1").arg(i));
        index.dictionary.insert(QStringLiteral("aa"), DictEntry(postings({{0, 3}, {2, 1}})));
        index.dictionary.insert(QStringLiteral("bb"), DictEntry(postings({{2, 2}, {5, 4}})));
        index.dictionary.insert(QStringLiteral("cc"), DictEntry(postings({{0, 1}, {1, 5}, {2, 1}, {3, 2}, {5, 9}})));
        index.dictionary.insert(QStringLiteral("tudo"), DictEntry(postings({{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}})));
    }
};

} // namespace

TEST_F(DictionarySearch, TermsAreIntersectedAndRankedBySummedFrequency)
{
    struct Case {
        const char *terms;
        const char *result;
    };
    const Case cases[] = {
        {"aa bb", "d2"},                    // frequencies 1 + 2
        {"cc", "d5 d1 d3 d0 d2"},          // 9, 5, 2, then 1 and 1 in document order
        {"cc bb", "d5 d2"},                 // 13, 3
        {"tudo cc aa", "d0 d2"},           // 5, 3
        {"tudo", "d0 d1 d2 d3 d4 d5"},      // ties keep document order
        {"aa nada", ""},                    // a missing term empties the result...
        {"nada tudo", ""},                  // ...wherever it stands
        {"", ""},
        // Terms that no page can hold (one character, or empty parts of the query's split)
        // are dropped instead of emptying the result.
        {"a aa", "d0 d2"},
        {"z cc x", "d5 d1 d3 d0 d2"},
        {"a", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.terms);
        EXPECT_EQ(index.search(words(c.terms), {}, {}), words(c.result));
    }
    EXPECT_EQ(index.search({QString(), QStringLiteral("bb"), QString()}, {}, {}), words("d5 d2"));
}

TEST_F(DictionarySearch, SummedFrequenciesSaturate)
{
    index.dictionary.insert(QStringLiteral("xx"), DictEntry(postings({{1, 30000}, {4, 2}})));
    index.dictionary.insert(QStringLiteral("yy"), DictEntry(postings({{1, 30000}, {4, 3}})));
    EXPECT_EQ(index.search(words("xx yy tudo"), {}, {}), words("d1 d4")); // 32767 stays on top
}

TEST_F(DictionarySearch, PostingsWithoutADocumentNameAreSkipped)
{
    // A dictionary ahead of its document list, as while a build is running.
    index.documents = index.documents.mid(0, 3);
    EXPECT_EQ(index.search(words("cc"), {}, {}), words("d1 d0 d2"));
}

TEST(WildcardRules, Pieces)
{
    struct Case {
        const char *pattern;
        QStringList pieces;
    };
    const Case cases[] = {
        {"ab*cd", {"ab", "*", "cd"}}, {"*ab", {"*", "ab"}}, {"a**b", {"a", "*", "b"}},
        {"ab*", {"ab", "*"}},         {"*", {"*"}},         {"**", {"*"}},
        {"*a*", {"*", "a", "*"}},     {"abc", {"abc"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitAtWildcards(QString::fromLatin1(c.pattern)), c.pieces) << c.pattern;
}

TEST(WildcardRules, Expansion)
{
    Index index({});
    for (const char *term : {"abc", "axab", "ab", "xab", "ba", "acb", "ab_b", "bab"})
        index.dictionary.insert(QString::fromLatin1(term), DictEntry(0));
    struct Case {
        const char *pattern;
        const char *terms; // sorted
    };
    const Case cases[] = {
        // At the end: begins with the first character and holds the piece anywhere after it.
        {"ab*", "ab ab_b abc axab"},
        // At the start: the piece at the very end.
        {"*ab", "ab axab bab xab"},
        // In the middle: first character, then the last piece at the end.
        {"a*b", "ab ab_b acb axab"},
        {"a*x*b", "axab"},
        // A piece equal to the last piece is held at the end wherever it stands.
        {"ab*ab", "ab axab"},
        {"*", "ab ab_b abc acb axab ba bab xab"},
        {"zz*", ""},
        {"*zz", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(index.expandWildcard(QString::fromLatin1(c.pattern)), words(c.terms)) << c.pattern;
}

TEST_F(DictionarySearch, WildcardsMergeTheirTermsAndCountAsOne)
{
    // "abx" has the most postings: where both hold a page, its frequency counts (5, not 7).
    index.dictionary.insert(QStringLiteral("abx"), DictEntry(postings({{0, 1}, {1, 1}, {2, 5}})));
    index.dictionary.insert(QStringLiteral("aby"), DictEntry(postings({{2, 7}, {3, 2}})));
    const QVector<Posting> merged = index.mergeWildcardTerms({QStringLiteral("aby"), QStringLiteral("abx"), QStringLiteral("none")});
    ASSERT_EQ(merged.size(), 4);
    const int expected[4][2] = {{0, 1}, {1, 1}, {2, 5}, {3, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(merged[i].document, expected[i][0]);
        EXPECT_EQ(merged[i].frequency, expected[i][1]);
    }
    EXPECT_TRUE(index.mergeWildcardTerms({QStringLiteral("none")}).isEmpty());

    struct Case {
        const char *terms;
        const char *result;
    };
    const Case cases[] = {
        {"ab*", "d2 d3 d0 d1"},
        {"ab* bb", "d2"},          // 5 + 2
        {"*y tudo", "d2 d3"},
        {"zz* tudo", ""},          // a wildcard matching nothing empties the result
        {"* bb", "d5 d2"},         // a lone "*" matches every term: every page with a word
        {"a* cc", "d1 d2 d3 d0"},  // one-letter wildcard terms keep their rules
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.terms);
        EXPECT_EQ(index.search(words(c.terms), {}, {}), words(c.result));
    }
}

namespace {

class PageSearch : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString page(const char *name, const QString &title, const QString &body)
    {
        return DocumentationTree::writeHtml(dir.path(), QString::fromLatin1(name), title, body);
    }
};

} // namespace

TEST_F(PageSearch, Phrases)
{
    const QStringList pages = {
        page("p0.html", "p0", "foo <b>bar</b>"),
        page("p1.html", "p1", "foo a bar"),
        page("p2.html", "p2", "foo and bar"),
        page("p3.html", "p3", "bar foo"),
        page("p4.html", "p4", "baz qux and then foo&nbsp;bar"),
        page("p5.html", "p5", "FOO Bar, baz qux"),
    };
    Index index(pages);
    ASSERT_EQ(index.buildIndex(), 0);
    const auto found = [&](const QStringList &terms, const QStringList &phrases) {
        QStringList phraseWords;
        for (const QString &p : phrases)
            phraseWords += p.split(QLatin1Char(' '));
        QStringList names;
        for (const QString &d : index.search(terms, phrases, phraseWords))
            names.append(QUrl(d).fileName().section(QLatin1Char('.'), 0, 0));
        names.sort();
        return names;
    };
    struct Case {
        const char *terms;
        QStringList phrases;
        const char *pages;
    };
    const Case cases[] = {
        {"foo bar", {"foo bar"}, "p0 p1 p4 p5"},       // markup, one-letter words, entities between
        {"foo bar", {}, "p0 p1 p2 p3 p4 p5"},
        {"bar foo", {"bar foo"}, "p3"},
        {"foo bar baz qux", {"foo bar", "baz qux"}, "p4 p5"}, // both phrases needed
        {"baz qux", {"qux baz"}, ""},
        {"foo", {"foo"}, "p0 p1 p2 p3 p4 p5"},          // a one-word phrase is its word
        {"foo bar", {"foo a bar"}, "p0 p1 p4 p5"},      // one-letter words count nowhere
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.terms);
        EXPECT_EQ(found(words(c.terms), c.phrases), words(c.pages));
    }
}

TEST_F(PageSearch, PhraseOnAnIso88591Page)
{
    const QString url = DocumentationTree::writePage(
        dir.path(), QStringLiteral("latin.html"),
        QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">"
                   "<title>")
            + QString::fromUtf16(u"Configuração").toLatin1() + "</title></head><body>"
            + QString::fromUtf16(u"A Configuração do Áudio é simples").toLatin1() + "</body></html>");
    Index index({url});
    ASSERT_EQ(index.buildIndex(), 0);
    const QString phrase = QString::fromUtf16(u"configuração do áudio");
    const QStringList phraseWords = phrase.split(QLatin1Char(' '));
    EXPECT_EQ(index.search(phraseWords, {phrase}, phraseWords), QStringList{url});
    EXPECT_EQ(index.titleOfDocument(url), QString::fromUtf16(u"Configuração"));
}

TEST_F(PageSearch, Titles)
{
    struct Case {
        const char *name;
        QByteArray html;
        QString title;
    };
    const Case cases[] = {
        {"upper.html", "<HTML><TITLE>Start</TITLE></HTML>", QStringLiteral("Start")},
        {"none.html", "<html><body>sem titulo</body></html>", QStringLiteral("Untitled")},
        {"empty.html", "<title></title>", QStringLiteral("Untitled")},
        {"open.html", "<title>Sem fim", QStringLiteral("Untitled")},
        {"spaces.html", "<title> Dois  espa\xc3\xa7os </title>", QString::fromUtf16(u" Dois  espaços ")},
        {"rich.html", "<title>Ajuste <b>fino</b> &amp; ganho</title>", QStringLiteral("Ajuste fino & ganho")},
        {"entity.html", "<title>Se&ccedil;&atilde;o &#49;&#x32;</title>", QString::fromUtf16(u"Seção 12")},
        {"utf8.html", "<title>\xc3\x81udio</title>", QString::fromUtf16(u"Áudio")},
        // A lone '<' is a character of the title, not the start of markup.
        {"less.html", "<title>Atraso < 50 ms</title>", QStringLiteral("Atraso < 50 ms")},
        {"lessentity.html", "<title>Atraso < 50 ms &amp; mais</title>", QStringLiteral("Atraso < 50 ms & mais")},
        // Every named reference the rich-text reader knows, not a list of the common ones.
        {"arrow.html", "<title>Seta &rarr; x</title>", QString::fromUtf16(u"Seta \u2192 x")},
        {"escaped.html", "<title>A &lt;b&gt; B</title>", QStringLiteral("A <b> B")},
        {"unknown.html", "<title>R&D &naoexiste; x</title>", QStringLiteral("R&D &naoexiste; x")},
    };
    Index index({});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index.titleOfDocument(DocumentationTree::writePage(dir.path(), QString::fromLatin1(c.name), c.html)), c.title);
    }
    // A missing page is named by its file; the next call tries again.
    const QString missing = dir.filePath(QStringLiteral("missing.html"));
    EXPECT_EQ(index.titleOfDocument(QUrl::fromLocalFile(missing).toString()), missing);
    EXPECT_FALSE(index.titleCache.contains(missing));
}

TEST_F(PageSearch, TitleIsReadOnce)
{
    const QString url = page("once.html", QStringLiteral("Primeira"), QStringLiteral("texto"));
    Index index({url});
    EXPECT_EQ(index.titleOfDocument(url), QStringLiteral("Primeira"));
    page("once.html", QStringLiteral("Segunda"), QStringLiteral("texto"));
    EXPECT_EQ(index.titleOfDocument(url), QStringLiteral("Primeira"));
}

TEST_F(PageSearch, RankingOnPages)
{
    const QStringList pages = {
        page("um.html", "um", "casa"),
        page("tres.html", "tres", "casa casa <i>casa</i> e jardim"),
        page("dois.html", "dois", "Casa CASA jardim jardim jardim"),
        page("nada.html", "nada", "jardim"),
    };
    Index index(pages);
    ASSERT_EQ(index.buildIndex(), 0);
    EXPECT_EQ(index.search(words("casa"), {}, {}), (QStringList{pages[1], pages[2], pages[0]}));
    EXPECT_EQ(index.search(words("casa jardim"), {}, {}), (QStringList{pages[2], pages[1]}));
    EXPECT_EQ(index.search(words("piscina casa"), {}, {}), QStringList());
}
