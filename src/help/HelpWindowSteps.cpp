#include "HelpWindowSteps.h"

#include "HelpEntry.h"
#include "HelpLauncher.h"

// ---------------------------------------------------------------------------------------------
// WINDOW STEPS, to be completed when assistantLib::MainWindow lands:
//   createHelpWindow: new MainWindow (no parent), object name "Assistant"; with the server flag
//     an AssistantServer whose port goes to stdout ("%d\n", flushed) and whose
//     showLinkRequest(QString) reaches the window's showLinkFromClient(QString) (a thrown code:
//     delete the window, return the code, helpWindow stays null); helpWindow := the window; the
//     window font of Config::fonts() as the application font of "QWidget" when it differs from
//     the window's; showLink(MainWindow::fileNameToUrl(startFile)) or showLinks(pages).
//   destroyHelpWindow: delete helpWindow.
//   helpWindowWidget, helpWindowVisible, helpWindowGeometry: read the window.
//   placeHelpWindow: on first creation HelpLauncher::centredClientRect() from the default
//     screen's QScreen::availableGeometry() and the window's frameSize(), pos() and geometry()
//     into launcher.geometry; then setWindowIcon(QIcon(launcher.iconPath)),
//     setGeometry(*launcher.geometry) and setVisible(visible).
// Until then no window is ever made: helpWindow stays null and the help button says the help
// cannot be loaded.
// ---------------------------------------------------------------------------------------------

namespace assistantLib {

int createHelpWindow(const QStringList &pages, const QString &startFile, bool withServer)
{
    (void)pages;
    (void)startFile;
    (void)withServer;
    return 0;
}

void destroyHelpWindow()
{
    helpWindow = nullptr;
}

QWidget *helpWindowWidget()
{
    return nullptr;
}

bool helpWindowVisible()
{
    return false;
}

QRect helpWindowGeometry()
{
    return QRect();
}

void placeHelpWindow(HelpLauncher &launcher, bool firstCreation, bool visible)
{
    (void)launcher;
    (void)firstCreation;
    (void)visible;
}

} // namespace assistantLib
