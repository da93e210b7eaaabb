#pragma once
// The postings of one term of the full-text dictionary.
//
// Kept in increasing document order, one posting per page: the builder indexes the pages in
// document order, the dictionary file's reader refuses anything else, and the search's
// intersection and wildcard merge rely on it.

#include "Posting.h"

#include <QVector>

namespace assistantLib {

struct DictEntry
{
    DictEntry() = default;
    explicit DictEntry(int document) : postings{Posting(qint16(document), 1)} {}
    explicit DictEntry(const QVector<Posting> &postings) : postings(postings) {}

    QVector<Posting> postings;
};

} // namespace assistantLib
