#pragma once
// Where one word of a phrase stands in a page, counted in words; only the phrase check uses it.
//
// A new record holds the position 0, which no word of the page ever takes (counting starts at
// 3), so it never continues a phrase.

#include <QList>

namespace assistantLib {

struct WordPositions
{
    QList<uint> positions{0u};
};

} // namespace assistantLib
