#include "LocalFileUrl.h"

#include <QUrl>

namespace assistantLib {

QString localFileUrl(const QString &path)
{
    QString text = QUrl::fromLocalFile(path).toString();
    // QUrl writes an empty authority ("file:///srv/..."); the stored texts carry none.
    if (text.startsWith(QLatin1String("file:///")))
        text.remove(5, path.startsWith(QLatin1Char('/')) ? 2 : 3);
    return text;
}

} // namespace assistantLib
