#pragma once
// How the program looks on this platform: the widget style, the interface fonts and the
// application icon, set once on the application object before the first window is built.
//
// The forms have fixed geometry, laid out on Windows for Verdana and the 8-point interface
// font; neither family ships with Linux desktops, and the fonts that stand in for them by
// default are wider, so labels lose their ends. The families the forms ask for are mapped here,
// in one table, onto Debian fonts whose metrics fit the forms (scripts/install-deps.sh installs
// them); a machine that has the requested family itself keeps it.

#include <QString>
#include <QStringList>

struct FontSubstitute
{
    const char *requested;   // family named by a form or by the code
    const char *replacement; // installed family that fits the fixed geometry
};

// The table: every requested family and what stands in for it.
extern const FontSubstitute interfaceFontSubstitutes[];
extern const int interfaceFontSubstituteCount;

// The family of the application font, the one widgets without a family of their own inherit.
QString interfaceFamily();

// Style, fonts and icon together; main calls it, and so do the tests that look at windows.
void applyInterfaceLook();

// The parts alone.
void applyInterfaceStyle();
void applyInterfaceFonts();
void applyInterfaceIcon();
