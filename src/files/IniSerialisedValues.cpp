#include "IniSerialisedValues.h"

#include <QVector>

namespace IniSerialisedValues {

namespace {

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

// The characters of the file as Qt's reader resolves them (see the header), as UTF-16 units;
// bytes that stand for themselves keep their value.
QVector<quint16> resolve(const QByteArray &bytes)
{
    QVector<quint16> text;
    text.reserve(bytes.size());
    const int n = bytes.size();
    for (int i = 0; i < n; ++i) {
        const char c = bytes.at(i);
        if (c == '"')
            continue;
        if (c != '\\') {
            text.append(quint16(uchar(c)));
            continue;
        }
        if (++i >= n)
            break;
        const char next = bytes.at(i);
        switch (next) {
        case 'a': text.append('\a'); break;
        case 'b': text.append('\b'); break;
        case 'f': text.append('\f'); break;
        case 'n': text.append('\n'); break;
        case 'r': text.append('\r'); break;
        case 't': text.append('\t'); break;
        case 'v': text.append('\v'); break;
        case '"':
        case '\'':
        case '?':
        case '\\':
            text.append(quint16(uchar(next)));
            break;
        case 'x': {
            quint16 code = 0;
            bool digits = false;
            while (i + 1 < n && hexValue(bytes.at(i + 1)) >= 0) {
                code = quint16(code * 16u + unsigned(hexValue(bytes.at(++i))));
                digits = true;
            }
            if (digits)
                text.append(code);
            break;
        }
        case '\r':
            if (i + 1 < n && bytes.at(i + 1) == '\n')
                ++i;
            break;
        case '\n':
            break;
        default:
            if (isOctal(next)) {
                quint16 code = quint16(next - '0');
                while (i + 1 < n && isOctal(bytes.at(i + 1)))
                    code = quint16(code * 8u + unsigned(bytes.at(++i) - '0'));
                text.append(code);
            }
            // Any other escape stands for nothing.
            break;
        }
    }
    return text;
}

bool startsWith(const QVector<quint16> &text, int at, const char *word)
{
    for (int k = 0; word[k]; ++k) {
        if (at + k >= text.size() || text.at(at + k) != quint16(uchar(word[k])))
            return false;
    }
    return true;
}

// A value or list element begins here when what stands before it, blanks aside, is "=" or ",".
bool beginsValue(const QVector<quint16> &text, int at)
{
    int before = at - 1;
    while (before >= 0 && (text.at(before) == ' ' || text.at(before) == '\t'))
        --before;
    return before >= 0 && (text.at(before) == '=' || text.at(before) == ',');
}

qint64 leadingWord(const QVector<quint16> &text, int at)
{
    if (at + 4 > text.size())
        return -1;
    qint64 word = 0;
    for (int k = 0; k < 4; ++k) {
        const quint16 unit = text.at(at + k);
        if (unit > 0xff)
            return -1;
        word = word * 256 + unit;
    }
    return word;
}

} // namespace

QList<Value> find(const QByteArray &fileBytes)
{
    static const struct
    {
        const char *word;
        Tag tag;
    } tags[] = {{"@Variant(", Tag::Variant}, {"@DateTime(", Tag::DateTime}};

    const QVector<quint16> text = resolve(fileBytes);
    QList<Value> values;
    for (int at = 0; at < text.size(); ++at) {
        if (text.at(at) != '@')
            continue;
        for (const auto &t : tags) {
            if (startsWith(text, at, t.word) && beginsValue(text, at)) {
                values.append({t.tag, leadingWord(text, at + int(qstrlen(t.word)))});
                break;
            }
        }
    }
    return values;
}

} // namespace IniSerialisedValues
