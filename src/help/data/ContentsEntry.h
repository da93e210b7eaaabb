#pragma once
// One entry of the contents tree, as the documentation parsers deliver it.

#include <QString>

namespace assistantLib {

struct ContentsEntry
{
    QString title;     // text of the contents item
    QString reference; // link of the item: a "file:" URL, or empty
    int depth = 0;     // 0 for a documentation set, 1 for its top sections, one more per level

    bool operator==(const ContentsEntry &other) const
    {
        return title == other.title && reference == other.reference && depth == other.depth;
    }
};

} // namespace assistantLib
