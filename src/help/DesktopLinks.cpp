/*
 * Picks the links that leave the help browser for the desktop: http, https, ftp and mailto, or any
 * URL path ending in pdf.
 */
#include "DesktopLinks.h"

#include <QDesktopServices>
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
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")
        || scheme == QLatin1String("mailto") || url.path().endsWith(QLatin1String("pdf"));
}

} // namespace assistantLib
