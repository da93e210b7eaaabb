// The search tab's query pipeline and its input validator, without the panel.

#include "QtPrinters.h"
#include "SearchQuery.h"
#include "SearchValidator.h"

#include <gtest/gtest.h>

using namespace assistantLib;

namespace {

QStringList list(std::initializer_list<const char16_t *> items)
{
    QStringList l;
    for (const char16_t *s : items)
        l.append(QString::fromUtf16(s));
    return l;
}

} // namespace

TEST(SearchQuery, Pipeline)
{
    struct Case {
        const char16_t *typed;
        QStringList terms, phrases, phraseWords, highlights;
    };
    const Case cases[] = {
        {u"casa", list({u"casa"}), {}, {}, list({u"casa"})},
        // A lone character between spaces goes; the first and the last stay; two letters stay.
        {u"a b c", list({u"a", u"c"}), {}, {}, list({u"a", u"b", u"c"})},
        {u"aa bb cc", list({u"aa", u"bb", u"cc"}), {}, {}, list({u"aa", u"bb", u"cc"})},
        {u"a casa", list({u"a", u"casa"}), {}, {}, list({u"a", u"casa"})},
        // Accented capitals are lowered before the rest: Ação searches ação.
        {u"Ação ÁUDIO", list({u"ação", u"áudio"}), {}, {}, list({u"Ação", u"áUDIO"})},
        {u"  muito   espaço  ", list({u"muito", u"espaço"}), {}, {}, list({u"muito", u"espaço"})},
        // Hyphens separate words; the marks keep the word as typed.
        {u"well-known", list({u"well", u"known"}), {}, {}, list({u"well-known"})},
        {u"pré-ênfase x-y", list({u"pré", u"ênfase", u"y"}), {}, {}, list({u"pré-ênfase", u"x-y"})}, // x now stands alone
        // A hyphen between spaces leaves three spaces; the lone-character rule makes two of
        // them one, and the split keeps an empty term (which the index then drops).
        {u"ganho - volume", list({u"ganho", u"", u"volume"}), {}, {}, list({u"ganho", u"-", u"volume"})},
        {u"ab* *cd a*b", list({u"ab*", u"*cd", u"a*b"}), {}, {}, list({u"ab*", u"*cd", u"a*b"})},
        // Phrases: double quotes, apostrophes and backquotes alike.
        {u"\"ajuste fino\" atraso", list({u"ajuste", u"fino", u"atraso"}), list({u"ajuste fino"}),
         list({u"ajuste", u"fino"}), list({u"ajuste fino", u"atraso"})},
        {u"'Ajuste Fino'", list({u"ajuste", u"fino"}), list({u"ajuste fino"}), list({u"ajuste", u"fino"}),
         list({u"Ajuste Fino"})},
        {u"`ajuste fino` e \"sinal de voz\"", list({u"ajuste", u"fino", u"sinal", u"de", u"voz"}),
         list({u"ajuste fino", u"sinal de voz"}), list({u"ajuste", u"fino", u"sinal", u"de", u"voz"}),
         list({u"ajuste fino", u"e", u"sinal de voz"})},
        {u"\" ajuste  fino \"", list({u"", u"ajuste", u"fino", u""}), list({u"ajuste fino"}),
         list({u"ajuste", u"fino"}), list({u"ajuste fino"})},
        {u"\"foo a bar\"", list({u"foo", u"bar"}), list({u"foo bar"}), list({u"foo", u"bar"}), list({u"foo a bar"})},
        {u"", list({u""}), {}, {}, {}},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        SCOPED_TRACE(typed.toStdString());
        const SearchQuery q = SearchQuery::parse(typed);
        EXPECT_EQ(q.error, SearchQuery::NoError);
        EXPECT_EQ(q.terms, c.terms);
        EXPECT_EQ(q.phrases, c.phrases);
        EXPECT_EQ(q.phraseWords, c.phraseWords);
        EXPECT_EQ(q.highlights, c.highlights);
    }
}

TEST(SearchQuery, Errors)
{
    struct Case {
        const char16_t *typed;
        SearchQuery::Error error;
    };
    const Case cases[] = {
        {u"\"ajuste fino", SearchQuery::MissingClosingQuote},
        {u"\"a\" \"b", SearchQuery::MissingClosingQuote},
        {u"'ajuste\" fino`", SearchQuery::MissingClosingQuote}, // three quotes of any kind
        {u"\"ajuste fi*\"", SearchQuery::WildcardInPhrase},
        {u"\"ok\" \"*\"", SearchQuery::WildcardInPhrase},
        {u"ajuste* \"fino\"", SearchQuery::NoError},
    };
    for (const Case &c : cases) {
        const SearchQuery q = SearchQuery::parse(QString::fromUtf16(c.typed));
        EXPECT_EQ(q.error, c.error) << QString::fromUtf16(c.typed).toStdString();
        if (c.error != SearchQuery::NoError) {
            EXPECT_FALSE(q.terms.isEmpty()); // the terms stay, for the marks of the last page
        }
    }
}

TEST(SearchValidator, AcceptsWordsQuotesAndWildcardsOnly)
{
    SearchValidator validator(nullptr);
    struct Case {
        const char16_t *text;
        QValidator::State state;
    };
    const Case cases[] = {
        {u"ação ÁUDIO ñ ü 2026", QValidator::Acceptable},
        {u"\"ajuste fino\" 'x' `y` ab* -_", QValidator::Acceptable},
        {u"Ελληνικά русский", QValidator::Acceptable},
        {u"", QValidator::Acceptable},
        {u"#", QValidator::Invalid},
        {u"casa.", QValidator::Invalid},
        {u"a+b", QValidator::Invalid},
        {u"tab\there", QValidator::Invalid},
        {u"c:\\x", QValidator::Invalid},
        {u"(x)", QValidator::Invalid},
    };
    for (const Case &c : cases) {
        QString text = QString::fromUtf16(c.text);
        const QString before = text;
        int position = 1;
        EXPECT_EQ(validator.validate(text, position), c.state) << before.toStdString();
        EXPECT_EQ(text, before);
        EXPECT_EQ(position, 1);
    }
}
