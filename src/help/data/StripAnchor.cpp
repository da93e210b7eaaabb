/*
 * Cuts a link at the last '#' after its last separator: "d/p.html#a" gives "d/p.html", while
 * "d#x/p.html" stays whole.
 */
#include "StripAnchor.h"

#include <QDir>

namespace assistantLib {

QString stripAnchor(const QString &link)
{
    const int separator = qMax(link.lastIndexOf(QLatin1Char('/')), link.lastIndexOf(QDir::separator()));
    if (separator < 0)
        return link;
    const int anchor = link.indexOf(QLatin1Char('#'), separator + 1) < 0
                           ? -1
                           : link.lastIndexOf(QLatin1Char('#'));
    return anchor < 0 ? link : link.left(anchor);
}

} // namespace assistantLib
