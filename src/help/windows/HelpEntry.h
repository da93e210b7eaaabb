#pragma once
// The help browser's entry and its process-wide globals.
//
// startHelpBrowser() loads the help configuration for a command-line style argument vector and
// creates the single help window, hidden; closeHelpBrowser() takes it down again. The
// application calls neither: it goes through HelpLauncher and reads helpWindow. GUI thread only.
//
// Argument vector: exactly three entries; entry 0 (a program name) is ignored, entries 1 and 2
// are an option and its value, or two options. Options (matched in any letter case):
//   -file F, -server, -profile F, -addcontentfile F, -removecontentfile F, -docpath D,
//   -hidesidebar, -help or /?, -resourcedir D
// Results: 0 success (a window exists, or a content-file option finished its work without one);
// 1 an option error; -1 a window already exists, the usage text was shown, the profile could not
// be loaded or the link server could not start.

class QTranslator;
class QWidget;

namespace assistantLib {

class MainWindow;

// The one help main window made by the entry; null when none exists or the last start failed.
extern MainWindow *helpWindow;
// The help browser's translator, owned by the entry.
extern QTranslator *helpTranslator;
// The entry still has to register the help resources.
extern bool resourcesPending;

// language: QLocale::English (31) or QLocale::Portuguese (91); argv: three entries (see above).
int startHelpBrowser(int language, char **argv);
void closeHelpBrowser();

// helpWindow as a widget, for callers that only show it (the application's help button).
QWidget *helpWindowWidget();

} // namespace assistantLib

// Registers the help browser's compiled-in resources (pictures and catalogues).
void initHelpResources();
