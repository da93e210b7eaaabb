#pragma once
// One word of a query as it takes part in a search: the word (or "dummy" for the merged
// postings of a wildcard) and its postings. Searches start from the term with fewest postings.

#include "Posting.h"

#include <QString>
#include <QVector>

namespace assistantLib {

struct SearchTerm
{
    SearchTerm() = default;
    SearchTerm(const QString &text, const QVector<Posting> &postings)
        : text(text), count(postings.size()), postings(postings) {}

    bool operator<(const SearchTerm &other) const { return count < other.count; }

    QString text;
    int count = 0;
    QVector<Posting> postings;
};

} // namespace assistantLib
