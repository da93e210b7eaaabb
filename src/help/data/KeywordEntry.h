#pragma once
// One keyword of a documentation set, as the documentation parsers deliver it.
//
// A plain value: the parser's list holds the entries themselves, so whoever takes the list owns
// its copy and nothing has to be deleted by hand.

#include <QString>

namespace assistantLib {

struct KeywordEntry
{
    QString keyword;   // the keyword text, simplified (one blank between words, none at the ends)
    QString reference; // link of the page for the keyword: a "file:" URL, or empty

    bool operator==(const KeywordEntry &other) const
    {
        return keyword == other.keyword && reference == other.reference;
    }
};

} // namespace assistantLib
