#pragma once
// The plain text of a piece of HTML, for page titles such as "Ajuste <b>fino</b> &amp; ganho":
// tags dropped, character references and the common named entities decoded, runs of white
// space made one space and trimmed. Unknown entities stay as written.

#include <QString>

namespace assistantLib {

QString htmlToPlainText(const QString &html);

} // namespace assistantLib
