#include "DesktopLinks.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QString>
#include <QUrl>

namespace assistantLib {

bool openOnDesktop(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool isDesktopLink(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("mailto"))
        return true;
    // Any other URL may end in "pdf" (javascript:x//.pdf, smb://host/x.pdf): only a document of
    // this machine is handed to its PDF viewer.
    if (!url.isLocalFile())
        return false;
    const QString path = url.toLocalFile();
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) && QFileInfo(path).isFile();
}

} // namespace assistantLib
