/*
 * Turns a piece of HTML into one line of plain text in a single left-to-right scan. Tags are
 * skipped whole, a short name between '&' and ';' is looked up by entityCharacter, and every other
 * character is copied. The result is then simplified, so a non-breaking space, copied as a plain
 * space, collapses with its neighbours.
 */
#include "HtmlText.h"

#include <QChar>

namespace assistantLib {

namespace {

// The entities of U+00A0 to U+00FF, in code order: index + 0xA0 is the character.
const char *const latin1Entities[] = {
    "nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf",
    "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro",
    "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest",
    "Agrave", "Aacute", "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute",
    "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute",
    "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml", "Yacute",
    "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil",
    "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde",
    "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc",
    "uuml", "yacute", "thorn", "yuml",
};

// A named entity outside the range table, with its UTF-16 character.
struct NamedEntity {
    const char *name;
    char16_t character;
};

const NamedEntity otherEntities[] = {
    {"amp", u'&'},      {"lt", u'<'},       {"gt", u'>'},       {"quot", u'"'},
    {"apos", u'\''},    {"ndash", u'\u2013'}, {"mdash", u'\u2014'}, {"lsquo", u'\u2018'},
    {"rsquo", u'\u2019'}, {"ldquo", u'\u201C'}, {"rdquo", u'\u201D'}, {"hellip", u'\u2026'},
    {"bull", u'\u2022'},  {"euro", u'\u20AC'},  {"trade", u'\u2122'},
};

// The character of an entity's name (without '&' and ';'), or 0 when it is not known.
uint entityCharacter(const QString &name)
{
    // A numeric reference is '#' followed by decimal digits, or by 'x' or 'X' and hex digits:
    // '#233' and '#xE9' both give 0xE9. Zero, values past U+10FFFF, surrogates and unparsable
    // digits give 0.
    if (name.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'))
                              ? name.midRef(2).toUInt(&ok, 16)
                              : name.midRef(1).toUInt(&ok, 10);
        return ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) ? code : 0;
    }
    // The match is exact and case-sensitive, so 'Eacute' and 'eacute' give different characters.
    for (int i = 0; i < int(sizeof(latin1Entities) / sizeof(*latin1Entities)); ++i) {
        if (name == QLatin1String(latin1Entities[i]))
            return 0xA0u + uint(i);
    }
    for (const NamedEntity &e : otherEntities) {
        if (name == QLatin1String(e.name))
            return e.character;
    }
    return 0;
}

} // namespace

QString htmlToPlainText(const QString &html)
{
    QString text;
    text.reserve(html.size());
    for (int i = 0, n = html.size(); i < n; ++i) {
        const QChar c = html.at(i);
        if (c == QLatin1Char('<')) {
            const int close = html.indexOf(QLatin1Char('>'), i + 1);
            if (close < 0)
                break; // an unclosed tag hides the rest, as a browser shows it
            i = close; // inline markup such as <b> joins its neighbours: "fi<b>no</b>" is "fino"
        } else if (c == QLatin1Char('&')) {
            const int semicolon = html.indexOf(QLatin1Char(';'), i + 1);
            // The name must be 1 to 9 characters long. A lone '&', or one with no ';' close
            // enough, is copied as written, so 'A & B' stays unchanged.
            const uint code = semicolon > i + 1 && semicolon - i <= 10
                                  ? entityCharacter(html.mid(i + 1, semicolon - i - 1))
                                  : 0;
            if (code == 0) {
                text += c;
                continue;
            }
            // fromUcs4 makes a surrogate pair for codes above U+FFFF.
            text += code == 0xA0 ? QString(QLatin1Char(' ')) : QString::fromUcs4(&code, 1);
            i = semicolon;
        } else {
            text += c;
        }
    }
    return text.simplified();
}

} // namespace assistantLib
