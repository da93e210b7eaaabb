/*
 * Registers the two compiled-in resource trees once per process, and builds the window icon from
 * three picture sizes after making sure they are registered.
 */
#include "AppResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerTrees()
{
    Q_INIT_RESOURCE(kalvoro);
    Q_INIT_RESOURCE(kalvoro_translations);
}

void initAppResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerTrees();
}

QIcon applicationIcon()
{
    // Registers first, so the resource paths below resolve.
    initAppResources();
    QIcon icon;
    for (const char *path : {":/image/appicons/kalvoro_16x16.png", ":/image/appicons/kalvoro_32x32.png",
                             ":/image/appicons/kalvoro_48x48.png"})
        icon.addFile(QString::fromLatin1(path));
    return icon;
}
