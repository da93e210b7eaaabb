#pragma once
// One record of the keyword index: a keyword and the page it leads to.

#include <QString>

namespace assistantLib {

struct KeywordLink
{
    KeywordLink() = default;
    KeywordLink(const QString &keyword, const QString &link) : keyword(keyword), link(link) {}

    // The order of the records in the keyword-index cache: accents stripped, then lower case,
    // then plain UTF-16 code units. Keywords equal under it may come in any order.
    bool operator<(const KeywordLink &other) const;

    QString keyword;
    QString link; // a page reference, possibly with an anchor after '#'
};

} // namespace assistantLib
