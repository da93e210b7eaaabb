#pragma once
// The steps of the help entry and the launcher that need the help window itself: the one place
// where the data layer's start meets assistantLib::MainWindow (HelpWindowSteps.cpp), and where the
// link server, which has no widgets, gets the box for its failure to listen.

#include <QRect>
#include <QString>
#include <QStringList>

class HelpLauncher;

namespace assistantLib {

// Creates the help window for the loaded configuration, with the link server when asked, sets
// helpWindow and asks it for the start pages (a start file, or the open pages).
// Returns the entry's result: 0, or the link server's code when it cannot listen.
int createHelpWindow(const QStringList &pages, const QString &startFile, bool withServer);
// Deletes helpWindow (when there is one) and clears it.
void destroyHelpWindow();

// Closes every help window on screen, as its own close would: each saves its settings and
// hides. The entry's window goes last, so that the settings kept are its own.
void closeHelpWindows();

bool helpWindowVisible();
QRect helpWindowGeometry();
// First creation: places the new window at the launcher's centred rectangle; then sets the
// launcher's icon, the rectangle and the visibility.
void placeHelpWindow(HelpLauncher &launcher, bool firstCreation, bool visible);

} // namespace assistantLib
