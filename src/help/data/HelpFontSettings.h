#pragma once
// The help browser's two fonts: the help windows' widgets and the pages. A plain value, copied
// freely: the font settings dialog edits a copy and the help window stores it back.

#include <QFont>
#include <QFontDatabase>

namespace assistantLib {

struct HelpFontSettings
{
    QFont windowFont;
    QFont browserFont;
    bool useWindowFont = false;
    bool useBrowserFont = false;
    int windowWritingSystem = QFontDatabase::Latin;  // a QFontDatabase::WritingSystem
    int browserWritingSystem = QFontDatabase::Latin; // a QFontDatabase::WritingSystem
};

} // namespace assistantLib
