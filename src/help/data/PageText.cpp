#include "PageText.h"

#include <QTextCodec>
#include <QTextDocument>

namespace assistantLib {

namespace {

const QChar zeroWidthSpace(0x200b);

bool isLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A tag, a closing tag, a comment or a declaration begins at i.
bool markupAt(const QString &text, int i)
{
    if (text.at(i) != QLatin1Char('<') || i + 1 >= text.size())
        return false;
    const QChar next = text.at(i + 1);
    return isLetter(next) || next == QLatin1Char('/') || next == QLatin1Char('!');
}

bool holdsMarkup(const QString &text)
{
    for (int i = text.indexOf(QLatin1Char('<')); i >= 0; i = text.indexOf(QLatin1Char('<'), i + 1)) {
        if (markupAt(text, i))
            return true;
    }
    return false;
}

// The element whose content is no laid-out text, opened by the tag at i ("style", "script"), or
// an empty string.
QString rawElementAt(const QString &text, int i)
{
    for (const QLatin1String name : {QLatin1String("style"), QLatin1String("script")}) {
        const int end = i + 1 + name.size();
        if (end <= text.size() && text.midRef(i + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0
            && (end == text.size() || !isLetter(text.at(end))))
            return name;
    }
    return QString();
}

// Copies text with a break opportunity in every run that is too long, in the parts the browser
// lays out as text.
QString withBreaks(const QString &text, bool html)
{
    QString out;
    int run = 0;
    int from = 0; // start of what is not copied yet
    const int n = text.size();
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (html && markupAt(text, i)) {
            // A tag, up to its end; a style sheet or a script, up to its closing tag.
            const QString raw = rawElementAt(text, i);
            int end = text.indexOf(QLatin1Char('>'), i);
            if (!raw.isEmpty() && end >= 0) {
                const int close = text.indexOf(QStringLiteral("</") + raw, end, Qt::CaseInsensitive);
                end = close < 0 ? -1 : text.indexOf(QLatin1Char('>'), close);
            }
            i = end < 0 ? n : end + 1;
            run = 0;
            continue;
        }
        if (html && c == QLatin1Char('&')) {
            // An entity is never cut: it counts as one character.
            int end = i + 1;
            while (end < n && end - i < 32 && (text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('#')))
                ++end;
            i = end < n && text.at(end) == QLatin1Char(';') ? end + 1 : i + 1;
        } else {
            ++i;
        }
        if (c.isSpace() || c == zeroWidthSpace) {
            run = 0;
        } else if (++run >= PageText::maxUnbrokenRun) {
            out += text.midRef(from, i - from);
            out += zeroWidthSpace;
            from = i;
            run = 0;
        }
    }
    if (from == 0)
        return text;
    out += text.midRef(from);
    return out;
}

} // namespace

bool PageText::isHtmlName(const QString &fileName)
{
    for (const char *suffix : {".htm", ".html", ".xhtml"}) {
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool PageText::prepare(const QByteArray &bytes, const QString &fileName, QString *text)
{
    text->clear();
    // Only a page in UTF-16 or UTF-32, which begins with its mark, holds NUL bytes as text: any
    // other is refused before it is decoded (a sparse file of the cap's size takes no time).
    const bool wide = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")
                      || bytes.startsWith(QByteArray("\0\0\xfe\xff", 4));
    if (!wide && bytes.contains('\0'))
        return false;
    const QString decoded = Qt::codecForHtml(bytes)->toUnicode(bytes);
    const bool html = isHtmlName(fileName);
    if (decoded.contains(QChar(0)) || (html && !holdsMarkup(decoded)))
        return false;
    *text = withBreaks(decoded, html);
    return true;
}

} // namespace assistantLib
