#include "SearchValidator.h"

namespace assistantLib {

// Refuses any character other than letters, digits and the query's own signs; empty input is
// Acceptable.
QValidator::State SearchValidator::validate(QString &input, int &) const
{
    for (const QChar c : qAsConst(input)) {
        if (!c.isLetterOrNumber() && !QStringLiteral(" \"'*-_`").contains(c))
            return Invalid;
    }
    return Acceptable;
}

} // namespace assistantLib
