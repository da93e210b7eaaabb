#pragma once
// The record through which the application's main window starts the in-process help browser.
//
// The main window makes one launcher at start-up and keeps it for the whole run. On return
// from the constructor assistantLib::helpWindow holds the hidden help window, or is null when
// no help could be loaded; the main window's help button relies on nothing else.
//
// A relative profile path is taken from the executable's folder (HelpLocations), so the help
// is found whatever the current directory is.

#include "HelpEntry.h"

class QPoint;
class QRect;
class QSize;
class QWidget;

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

    // The program is ending: the help windows on screen close as on their own close (each
    // saves its settings), so that none of them keeps the program running.
    void closeWindows();

    // The client rectangle of a window first placed: 1100 by 800 where the available area
    // allows, the whole outer window centred in it. Offsets count from the screen origin (the
    // available area's own corner is not added); margins come from the window's frame size,
    // position and client rectangle (an unmapped window has none yet).
    static QRect centredClientRect(const QSize &available, const QSize &frameSize, const QPoint &position,
                                   const QRect &clientRect);

    QRect *geometry = nullptr;
    char *profilePath = nullptr;
    char *iconPath = nullptr;
    QWidget *owner = nullptr;
};
