#pragma once
// Accent folding for the help browser's matching of Portuguese text.
//
// The keyword list and the full-text search both compare words that users type without
// accents, or with capitals, against words written with them. These functions only touch the
// accented letters of Portuguese (Latin-1); every other character passes through unchanged,
// so plain lower-casing and comparison stay with the callers.

#include <QChar>
#include <QString>

namespace assistantLib {

// Each of the 36 accented letters ÁÀÉÈÍÌÒÓÚÙáàéèíìóòúùÇçÃÕãõÂÊÎÔÛâêîôû replaced by its base
// letter, case kept.
QString stripAccents(const QString &text);

// The 18 accented capitals ÁÀÉÈÍÌÓÒÚÙÇÃÕÂÊÎÔÛ lowered to their own small letters; nothing else.
QString lowerAccentedCapitals(const QString &text);

// One character through the same 18 pairs as lowerAccentedCapitals.
QChar lowerAccentedChar(QChar c);

} // namespace assistantLib
