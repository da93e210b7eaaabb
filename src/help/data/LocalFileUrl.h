#pragma once
// A local path as the "file:" URL text the help browser keeps in its caches, settings and
// links: "file:" followed by the path, with whatever a URL would read otherwise encoded ("#" as
// %23, "%" as %25, "?" as %3F, ...), so that QUrl(text).toLocalFile() gives the path back
// whatever the folders are called. A path without such characters keeps the text it has always
// had ("file:/srv/docs/index.html", "file:C:/docs/index.html"), so that caches and settings
// written before still match.

#include <QString>

namespace assistantLib {

QString localFileUrl(const QString &path);

} // namespace assistantLib
