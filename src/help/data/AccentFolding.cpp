#include "AccentFolding.h"

namespace assistantLib {

namespace {

// Position by position: the accented letter and what it folds to.
const char16_t accented[] = u"ÁÀÉÈÍÌÒÓÚÙáàéèíìóòúùÇçÃÕãõÂÊÎÔÛâêîôû";
const char16_t unaccented[] = u"AAEEIIOOUUaaeeiioouuCcAOaoAEIOUaeiou";
const char16_t capitals[] = u"ÁÀÉÈÍÌÓÒÚÙÇÃÕÂÊÎÔÛ";
const char16_t smalls[] = u"áàéèíìóòúùçãõâêîôû";

constexpr int accentedCount = sizeof(accented) / sizeof(char16_t) - 1;
constexpr int capitalCount = sizeof(capitals) / sizeof(char16_t) - 1;
static_assert(accentedCount == 36 && sizeof(unaccented) == sizeof(accented), "strip table pairs");
static_assert(capitalCount == 18 && sizeof(smalls) == sizeof(capitals), "lowering table pairs");

// Every table letter lies in Latin-1, so anything above U+00FF leaves at once.
inline char16_t fold(char16_t c, const char16_t *from, const char16_t *to, int count)
{
    if (c < 0xC0 || c > 0xFF)
        return c;
    for (int i = 0; i < count; ++i) {
        if (from[i] == c)
            return to[i];
    }
    return c;
}

QString foldAll(const QString &text, const char16_t *from, const char16_t *to, int count)
{
    if (text.isEmpty())
        return text; // keeps a null string null
    QString result = text;
    QChar *data = result.data();
    for (int i = 0, n = result.size(); i < n; ++i)
        data[i] = QChar(fold(data[i].unicode(), from, to, count));
    return result;
}

} // namespace

QString stripAccents(const QString &text)
{
    return foldAll(text, accented, unaccented, accentedCount);
}

QString lowerAccentedCapitals(const QString &text)
{
    return foldAll(text, capitals, smalls, capitalCount);
}

QChar lowerAccentedChar(QChar c)
{
    return QChar(fold(c.unicode(), capitals, smalls, capitalCount));
}

} // namespace assistantLib
