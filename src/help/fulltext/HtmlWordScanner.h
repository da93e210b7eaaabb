#pragma once
// The full-text tokeniser: splits the text of an HTML page into the words the index holds.
//
// Markup is skipped from '<' or '&' up to the next '>' or ';' (so tags and entities never become
// words, nor anything after a lone '&' up to the next ';'). Outside markup a word is a run of
// letters, digits and '_', lowered, of at most 63 characters: a longer run gives its first 63
// characters, loses the next one and starts a new word after it. Words of one character end
// nowhere. The index folds accented capitals first (so "AÇÃO" and "ação" are one term); the
// phrase check scans without that step, as its words come lowered from the query already.

#include "AccentFolding.h"

#include <QChar>
#include <QString>

namespace assistantLib {

class HtmlWordScanner
{
public:
    static constexpr int maxWordLength = 63;

    // Calls sink(const QString &word) for every word of at least two characters, in text order.
    template <typename Sink>
    static void scan(const QString &text, bool foldAccentedCapitals, Sink &&sink)
    {
        QChar word[maxWordLength];
        int length = 0;
        bool inMarkup = false;
        const auto endWord = [&]() {
            if (length >= 2)
                sink(QString(word, length));
            length = 0;
        };
        for (QChar c : text) {
            if (foldAccentedCapitals)
                c = lowerAccentedChar(c);
            const char16_t u = c.unicode();
            if (u == '<' || u == '&') {
                endWord();
                inMarkup = true;
            } else if (inMarkup) {
                if (u == '>' || u == ';')
                    inMarkup = false;
            } else if ((c.isLetterOrNumber() || u == '_') && length < maxWordLength) {
                word[length++] = c.toLower();
            } else {
                endWord();
            }
        }
        endWord();
    }
};

} // namespace assistantLib
