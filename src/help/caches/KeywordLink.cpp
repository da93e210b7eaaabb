/*
 * Orders keyword records by keyword, accents stripped first and then lowered.
 */
#include "KeywordLink.h"

#include "AccentFolding.h"

namespace assistantLib {

bool KeywordLink::operator<(const KeywordLink &other) const
{
    return stripAccents(keyword).toLower() < stripAccents(other.keyword).toLower();
}

} // namespace assistantLib
