#pragma once
// One posting of the full-text dictionary: a page that holds a term, and how often.
//
// Both fields are 16-bit because the dictionary file stores them so: document numbers run
// from 0 to 32767 and a frequency saturates at 32767 (see Index).

#include <QtGlobal>

namespace assistantLib {

struct Posting
{
    Posting() = default;
    Posting(qint16 document, qint16 frequency) : document(document), frequency(frequency) {}

    // Two postings are the same page; how often the term occurs there is not compared.
    bool operator==(const Posting &other) const { return document == other.document; }
    bool operator!=(const Posting &other) const { return document != other.document; }

    qint16 document = -1;
    qint16 frequency = 0;
};

} // namespace assistantLib
