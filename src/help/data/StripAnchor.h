#pragma once
// A page link without its anchor: the keyword index, the contents titles and the full-text
// index all key their pages by it.

#include <QString>

namespace assistantLib {

// Cuts the link before the last '#' that follows its last separator ('/' or the native one);
// a '#' inside a directory name, or a link with no separator at all, is left alone.
QString stripAnchor(const QString &link);

} // namespace assistantLib
