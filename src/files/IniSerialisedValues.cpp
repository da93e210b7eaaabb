/*
 * Finds the values in raw INI bytes that Qt's settings reader would stream into a QVariant,
 * splitting the file as that reader does. find skips a UTF-8 byte-order mark, then asks nextLine
 * for each line's bounds and its first unquoted "=". For each key line, valueElements decodes the
 * text after the "=" into elements. Each element wrapped as @Variant(...) or @DateTime(...) is
 * reported with leadingWord, its first four characters after the tag packed big-endian. isHarmless
 * judges one reported value by that number alone.
 */
#include "IniSerialisedValues.h"

#include <QString>
#include <QStringList>
#include <QTextCodec>

namespace IniSerialisedValues {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineSpace(char c)
{
    return isBlank(c) || c == '\n' || c == '\r';
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Line
{
    int start = 0;
    int end = 0;     // one past its last byte
    int equals = -1; // the first "=" outside quotes, or -1
};

// The next line from `pos` on, which moves past it; false at the end of the file.
bool nextLine(const QByteArray &data, int &pos, Line &line)
{
    const int n = data.size();
    bool inQuotes = false;
    line.equals = -1;
    line.start = pos;
    // Blanks, CR and LF before a line are skipped, so empty lines and the line end left by the
    // previous call produce no line.
    while (line.start < n && isLineSpace(data.at(line.start)))
        ++line.start;

    int i = line.start;
    while (i < n) {
        const char c = data.at(i++);
        if (c == '=') {
            // Only the first unquoted "=" splits key from value: in a=b=c the value is b=c.
            if (!inQuotes && line.equals < 0)
                line.equals = i - 1;
        } else if (isLineEnd(c)) {
            if (!inQuotes) {
                // The line end stays unread; the next call skips it as leading space.
                --i;
                break;
            }
        } else if (c == '\\') {
            // The byte after a backslash is taken without looking, so an escaped "=", quote, ";"
            // or line end has no effect here. An escaped CR or LF also takes an opposite LF or CR
            // right after it.
            if (i < n) {
                const char taken = data.at(i++);
                if (i < n) {
                    const char after = data.at(i);
                    if ((taken == '\n' && after == '\r') || (taken == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            // A ";" as the line's first byte starts a comment. The scan skips to its end and the
            // space after it, then goes on from there as the line's new start, so a comment and
            // the line after it take one call.
            if (i == line.start + 1) {
                while (i < n && !isLineEnd(data.at(i)))
                    ++i;
                while (i < n && isLineSpace(data.at(i)))
                    ++i;
                line.start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.end = i;
    // Empty only when nothing but space and comments remained, which ends find's loop.
    return line.end > line.start;
}

// Never cuts below limit, so blanks from escapes or from before a quote's end stay.
void dropTrailingBlanks(QString &text, int limit)
{
    int n = text.size();
    while (n > limit && (text.at(n - 1) == QLatin1Char(' ') || text.at(n - 1) == QLatin1Char('\t')))
        --n;
    text.truncate(n);
}

// The value between `from` and `to` as its elements: one for a plain value, one per element of
// a list.
QStringList valueElements(const QByteArray &data, int from, int to, const QTextCodec *utf8)
{
    QStringList elements;
    QString element;
    bool isList = false;
    bool inQuotes = false;
    bool elementQuoted = false;
    // Blanks at or after this length of the element may be dropped at its end.
    int keepUpTo = 0;
    // An escape read to the end of the value ends the element as it stands, blanks and all.
    bool cutShort = false;
    int i = from;
    // Each skip also moves keepUpTo to the element's current length, so blanks already in it are
    // never trimmed.
    auto skipBlanks = [&] {
        while (i < to && isBlank(data.at(i)))
            ++i;
        keepUpTo = element.size();
    };

    skipBlanks();
    while (i < to && !cutShort) {
        const char c = data.at(i);
        if (c == '\\') {
            // A backslash as the last byte of the value ends the element as it stands.
            if (++i >= to) {
                cutShort = true;
                break;
            }
            const char e = data.at(i++);
            static const char plain[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                             {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                             {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto &p : plain) {
                if (e == p[0]) {
                    element += QLatin1Char(p[1]);
                    done = true;
                    break;
                }
            }
            if (!done && (e == 'x' || isOctal(e))) {
                const bool hex = e == 'x';
                if (hex && (i >= to || hexValue(data.at(i)) < 0)) {
                    // A bare \x stands for nothing; at the very end it ends the value.
                    cutShort = i >= to;
                    keepUpTo = element.size();
                    continue;
                }
                // Octal counts its first digit, already read; hex starts from 0. The value wraps
                // to 16 bits: \x12345 keeps 0x2345.
                quint16 code = hex ? 0 : quint16(e - '0');
                while (i < to && (hex ? hexValue(data.at(i)) >= 0 : isOctal(data.at(i))))
                    code = quint16(hex ? code * 16u + unsigned(hexValue(data.at(i++)))
                                       : code * 8u + unsigned(data.at(i++) - '0'));
                element += QChar(code);
                cutShort = i >= to;
                done = true;
            }
            // A backslash before CR or LF adds nothing; the opposite line-end byte right after it
            // is skipped too, so CR LF and LF CR count once.
            if (!done && isLineEnd(e) && i < to) {
                const char after = data.at(i);
                if (isLineEnd(after) && after != e)
                    ++i;
            }
            keepUpTo = element.size();
        } else if (c == '"') {
            ++i;
            elementQuoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (c == ',' && !inQuotes) {
            // Trailing blanks stay in an element that had any quoted part.
            if (!elementQuoted)
                dropTrailingBlanks(element, keepUpTo);
            isList = true;
            elements.append(element);
            element.clear();
            elementQuoted = false;
            ++i;
            skipBlanks();
        } else {
            int j = i + 1;
            // A plain run goes up to the next backslash, quote or comma, blanks included; trailing
            // blanks are trimmed only when the element ends.
            while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
                ++j;
            if (utf8) {
                element += utf8->toUnicode(data.constData() + i, j - i);
            } else {
                for (int k = i; k < j; ++k)
                    element += QLatin1Char(data.at(k));
            }
            i = j;
        }
    }
    if (!cutShort && !elementQuoted)
        dropTrailingBlanks(element, keepUpTo);
    // A value with no unquoted comma is returned as a one-element list, even when it is empty.
    if (!isList)
        return QStringList(element);
    elements.append(element);
    return elements;
}

qint64 leadingWord(const QString &text, int at)
{
    if (at + 4 > text.size())
        return -1;
    qint64 word = 0;
    for (int k = 0; k < 4; ++k) {
        const ushort unit = text.at(at + k).unicode();
        if (unit > 0xff)
            return -1;
        // Characters 0, 0, 0 and 9 give 9.
        word = word * 256 + unit;
    }
    return word;
}

} // namespace

QList<Value> find(const QByteArray &fileBytes, Codec codec)
{
    static const struct
    {
        QLatin1String word;
        Tag tag;
    } tags[] = {{QLatin1String("@Variant("), Tag::Variant}, {QLatin1String("@DateTime("), Tag::DateTime}};

    int pos = 0;
    // A byte-order mark forces UTF-8 whatever the caller passed, and is kept out of the first
    // line.
    if (fileBytes.startsWith("\xef\xbb\xbf")) {
        codec = Codec::Utf8;
        pos = 3;
    }
    const QTextCodec *utf8 = codec == Codec::Utf8 ? QTextCodec::codecForName("UTF-8") : nullptr;

    QList<Value> values;
    Line line;
    while (nextLine(fileBytes, pos, line)) {
        // Group lines and lines without an unquoted "=" hold no value.
        if (fileBytes.at(line.start) == '[' || line.equals < 0)
            continue;
        const QStringList elements = valueElements(fileBytes, line.equals + 1, line.end, utf8);
        for (const QString &element : elements) {
            // Only an element ending in ")" is streamed, so any other is skipped before the tag is
            // checked.
            if (!element.endsWith(QLatin1Char(')')))
                continue;
            for (const auto &t : tags) {
                if (element.startsWith(t.word)) {
                    // The word starts right after the tag, at character 9 for "@Variant(".
                    values.append({t.tag, leadingWord(element, t.word.size())});
                    break;
                }
            }
        }
    }
    return values;
}

bool isHarmless(const Value &value)
{
    // QMetaType::Bool to QMetaType::QChar; Qt 4 numbered them as Qt 5 does.
    constexpr qint64 firstFixed = 1;
    constexpr qint64 lastFixed = 7;
    // A "@Variant(" stream of Qt 4 moves type numbers of 128 or more down by 97 before it looks
    // them up: still far above every type a program registers.
    constexpr qint64 noType = qint64(1) << 24;
    // Hand-written text lands in the upper range: "my m" packs to 0x6D79206D, far above 2^24.
    return (value.leadingWord >= firstFixed && value.leadingWord <= lastFixed) || value.leadingWord >= noType;
}

} // namespace IniSerialisedValues
