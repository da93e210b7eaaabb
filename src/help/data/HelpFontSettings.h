#pragma once
// The help browser's two fonts: the help windows' widgets and the pages. A plain value, copied
// freely: the font settings dialog edits a copy and the help window stores it back.
//
// The help takes back from its settings file only fonts that it could have stored itself: the
// font dialog offers a face's point sizes as the font database lists them (for a scalable face
// the standard sizes, 6 to 72 points), names no pixel size and takes its weights from the
// database; an unticked panel stores the application font, and the zoom stays within the same
// sizes. Any other font (a point size of 0, -1, NaN or 10000, a pixel size) would make the
// help's windows unreadable, or so large that Qt takes gigabytes to lay them out.

#include <QFont>
#include <QFontDatabase>
#include <QString>

namespace assistantLib {

struct HelpFontSettings
{
    QFont windowFont;
    QFont browserFont;
    bool useWindowFont = false;
    bool useBrowserFont = false;
    int windowWritingSystem = QFontDatabase::Latin;  // a QFontDatabase::WritingSystem
    int browserWritingSystem = QFontDatabase::Latin; // a QFontDatabase::WritingSystem

    // Whether the font dialog offers the point size for the family (NaN and infinities never).
    static bool isChoosablePointSize(qreal pointSize, const QString &family);
    // Whether the font is one the help could have stored: a choosable point size, no pixel
    // size, a weight of Qt's scale (0 to 99).
    static bool isChoosable(const QFont &font);
};

} // namespace assistantLib
