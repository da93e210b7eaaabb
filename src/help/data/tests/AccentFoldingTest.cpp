// The accent folding shared by the keyword list and the full-text search: every letter of the
// two tables, the letters they leave alone, and whole words.

#include "AccentFolding.h"

#include <gtest/gtest.h>

#include <QString>

using namespace assistantLib;

namespace {

struct Letter {
    char16_t letter;
    char16_t base;  // what stripAccents makes of it
    char16_t lower; // what lowerAccentedCapitals / lowerAccentedChar make of it
};

// Every letter of both tables, and neighbours that must pass unchanged.
const Letter letters[] = {
    {u'Á', u'A', u'á'}, {u'À', u'A', u'à'}, {u'É', u'E', u'é'}, {u'È', u'E', u'è'},
    {u'Í', u'I', u'í'}, {u'Ì', u'I', u'ì'}, {u'Ò', u'O', u'ò'}, {u'Ó', u'O', u'ó'},
    {u'Ú', u'U', u'ú'}, {u'Ù', u'U', u'ù'}, {u'Ç', u'C', u'ç'}, {u'Ã', u'A', u'ã'},
    {u'Õ', u'O', u'õ'}, {u'Â', u'A', u'â'}, {u'Ê', u'E', u'ê'}, {u'Î', u'I', u'î'},
    {u'Ô', u'O', u'ô'}, {u'Û', u'U', u'û'},
    {u'á', u'a', u'á'}, {u'à', u'a', u'à'}, {u'é', u'e', u'é'}, {u'è', u'e', u'è'},
    {u'í', u'i', u'í'}, {u'ì', u'i', u'ì'}, {u'ó', u'o', u'ó'}, {u'ò', u'o', u'ò'},
    {u'ú', u'u', u'ú'}, {u'ù', u'u', u'ù'}, {u'ç', u'c', u'ç'}, {u'ã', u'a', u'ã'},
    {u'õ', u'o', u'õ'}, {u'â', u'a', u'â'}, {u'ê', u'e', u'ê'}, {u'î', u'i', u'î'},
    {u'ô', u'o', u'ô'}, {u'û', u'u', u'û'},
    // Outside the tables: plain letters, other accents of Latin-1, beyond Latin-1.
    {u'A', u'A', u'A'}, {u'a', u'a', u'a'}, {u'Z', u'Z', u'Z'}, {u'Ä', u'Ä', u'Ä'},
    {u'ä', u'ä', u'ä'}, {u'Ñ', u'Ñ', u'Ñ'}, {u'ñ', u'ñ', u'ñ'}, {u'Ý', u'Ý', u'Ý'},
    {u'ÿ', u'ÿ', u'ÿ'}, {u'Ø', u'Ø', u'Ø'}, {u'×', u'×', u'×'}, {u'Ă', u'Ă', u'Ă'},
    {u'Ő', u'Ő', u'Ő'}, {u'€', u'€', u'€'}, {u'1', u'1', u'1'}, {u' ', u' ', u' '},
};

} // namespace

TEST(AccentFolding, EveryTableLetter)
{
    int stripped = 0;
    int lowered = 0;
    for (const Letter &l : letters) {
        const QString one(QChar(l.letter));
        SCOPED_TRACE(one.toStdString());
        EXPECT_EQ(stripAccents(one), QString(QChar(l.base)));
        EXPECT_EQ(lowerAccentedCapitals(one), QString(QChar(l.lower)));
        EXPECT_EQ(lowerAccentedChar(QChar(l.letter)), QChar(l.lower));
        stripped += l.base != l.letter;
        lowered += l.lower != l.letter;
    }
    // The tables hold 36 and 18 letters: the list above must cover each one.
    EXPECT_EQ(stripped, 36);
    EXPECT_EQ(lowered, 18);
}

TEST(AccentFolding, Words)
{
    struct Case {
        const char16_t *text;
        const char16_t *stripped;
        const char16_t *lowered;
    };
    const Case cases[] = {
        {u"AÇÃO", u"ACAO", u"AçãO"},
        {u"Ação", u"Acao", u"Ação"},
        {u"ÓRGÃO ÚNICO", u"ORGAO UNICO", u"óRGãO úNICO"},
        {u"pêssego, avô; maçã!", u"pessego, avo; maca!", u"pêssego, avô; maçã!"},
        {u"Ñandú Ärger", u"Ñandu Ärger", u"Ñandú Ärger"},
        {u"", u"", u""},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(stripAccents(text), QString::fromUtf16(c.stripped));
        EXPECT_EQ(lowerAccentedCapitals(text), QString::fromUtf16(c.lowered));
    }
}

TEST(AccentFolding, NullStaysNull)
{
    EXPECT_TRUE(stripAccents(QString()).isNull());
    EXPECT_TRUE(lowerAccentedCapitals(QString()).isNull());
}
