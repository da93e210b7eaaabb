#pragma once
// The application's compiled-in resource trees (pictures and translations) live in static
// libraries, whose registration code the linker would drop; this pulls them in and registers
// them. Call it before any picture or translation is loaded (main and the widget tests do);
// further calls do nothing.

#include <QIcon>

void initAppResources();

// The program's icon in all its sizes, for the main window. On Windows the executable's icon
// resource gives Qt a default window icon; elsewhere the window has to set it from here.
QIcon applicationIcon();
