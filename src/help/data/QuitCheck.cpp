#include "QuitCheck.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace assistantLib {

bool QuitCheck::processEvents()
{
    // Without an application there are no events, and an event loop would never end.
    if (!QCoreApplication::instance())
        return true;
    QEventLoop pass;
    bool ran = false;
    QTimer::singleShot(0, &pass, [&] {
        ran = true;
        pass.quit();
    });
    pass.exec();
    return ran;
}

} // namespace assistantLib
