/*
 * Turns typed search text into an index query: quotes are made alike, a copy is kept for
 * highlighting, then hyphens become spaces and lone characters are dropped before terms and
 * phrases are cut from what remains. highlightPieces sees only the kept copy, so its pieces keep
 * hyphens and single characters.
 */
#include "SearchQuery.h"

#include "AccentFolding.h"

#include <QRegularExpression>

namespace assistantLib {

namespace {

const QChar quote(u'"');

// The pieces to mark: words outside quotes, each quoted part whole.
QStringList highlightPieces(const QString &buf)
{
    QStringList pieces;
    QString piece;
    bool inQuotes = false;
    // Simplifying each piece keeps a phrase's inner spaces single and drops pieces made only of
    // spaces.
    const auto endPiece = [&]() {
        piece = piece.simplified();
        if (!piece.isEmpty())
            pieces.append(piece);
        piece.clear();
    };
    for (const QChar c : buf) {
        if (c == quote) {
            endPiece();
            inQuotes = !inQuotes;
        } else if (c == QLatin1Char(' ') && !inQuotes) {
            endPiece();
        } else {
            piece += c;
        }
    }
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces;
}

} // namespace

SearchQuery SearchQuery::parse(const QString &text)
{
    SearchQuery query;
    QString str = lowerAccentedCapitals(text).simplified();
    str.replace(QLatin1Char('\''), quote);
    str.replace(QLatin1Char('`'), quote);
    const QString buf = str;

    str.replace(QLatin1Char('-'), QLatin1Char(' '));
    // Drops one character between two blanks: "x a y" gives "x y". Matches do not overlap, so in
    // "a b c d" only b goes.
    static const QRegularExpression lone(QStringLiteral("\\s[\\S]?\\s"));
    str.replace(lone, QStringLiteral(" "));

    for (const QString &part : str.split(QLatin1Char(' '))) {
        QString term = part.simplified().toLower();
        term.remove(quote);
        query.terms.append(term);
    }

    if (str.contains(quote)) {
        if (str.count(quote) % 2 != 0) {
            query.error = MissingClosingQuote;
            return query;
        }
        // Setting open to close makes the next search start after the closing quote, so quotes
        // pair in order: "ab" x "cd" gives ab and cd.
        for (int open = str.indexOf(quote); open >= 0; open = str.indexOf(quote, open + 1)) {
            const int close = str.indexOf(quote, open + 1);
            const QString phrase = str.mid(open + 1, close - open - 1).toLower().simplified();
            if (phrase.contains(QLatin1Char('*'))) {
                query.error = WildcardInPhrase;
                return query;
            }
            query.phraseWords += phrase.split(QLatin1Char(' '));
            query.phrases.append(phrase);
            open = close;
        }
    }
    query.highlights = highlightPieces(buf);
    return query;
}

} // namespace assistantLib
