#pragma once
// The record through which the application's main window starts the in-process help browser.
//
// The main window makes one launcher at start-up and keeps it for the whole run. On return
// from the constructor assistantLib::helpWindow holds the hidden help window, or is null when
// no help could be loaded; the main window's help button relies on nothing else.

class QMainWindow;
class QRect;
class QWidget;

namespace assistantLib {

// The one help main window, or null when none exists or the last start failed.
extern QMainWindow *helpWindow;

} // namespace assistantLib

class HelpLauncher
{
public:
    // language: QLocale::English (31) or QLocale::Portuguese (91).
    HelpLauncher(QWidget *owner, int language, const char *profilePath);
    ~HelpLauncher();

    HelpLauncher(const HelpLauncher &) = delete;
    HelpLauncher &operator=(const HelpLauncher &) = delete;

    // (Re)builds the help browser for a profile and a language; a null path keeps the last one.
    void loadProfile(const char *profilePath, int language);

    QRect *geometry = nullptr;
    char *profilePath = nullptr;
    char *iconPath = nullptr;
    QWidget *owner = nullptr;
};
