#pragma once
// The search tab's reading of what the user typed: the words, wildcards and quoted phrases
// handed to the full-text index, and the pieces to mark in the page shown afterwards.
//
// Accented capitals are lowered first, white space simplified; apostrophes and backquotes
// quote phrases as double quotes do; a '-' separates words ("well-known" is well and known);
// a single character standing between two spaces is dropped ("a b c" searches a and c). A
// quoted part becomes a phrase, its words terms as well. An odd number of quotes, or a '*'
// inside a phrase, stops the search with an error and no query.

#include <QString>
#include <QStringList>

namespace assistantLib {

class SearchQuery
{
public:
    enum Error {
        NoError,
        MissingClosingQuote, // "The closing quotation mark is missing."
        WildcardInPhrase,    // "Using a wildcard within phrases is not allowed."
    };

    static SearchQuery parse(const QString &text);

    // Given to Index::search: single words (lower case, possibly with '*', possibly empty),
    // the phrases (lower case, words separated by single spaces) and every word of them.
    QStringList terms;
    QStringList phrases;
    QStringList phraseWords;
    // The words and phrases as typed (a phrase whole, with its spaces), to mark in the page.
    QStringList highlights;
    Error error = NoError;
};

} // namespace assistantLib
