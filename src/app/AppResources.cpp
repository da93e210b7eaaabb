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
