#include "HelpFontSettings.h"

#include <QList>

namespace assistantLib {

bool HelpFontSettings::isChoosablePointSize(qreal pointSize, const QString &family)
{
    // The dialog lists the database's sizes of a face, or the standard sizes when it has none
    // (every scalable face); a bitmap face may list sizes of its own beyond them.
    const QList<int> standard = QFontDatabase::standardSizes();
    if (pointSize >= standard.first() && pointSize <= standard.last())
        return true;
    const QList<int> listed = QFontDatabase().pointSizes(family);
    for (const int size : listed) {
        if (size == pointSize)
            return true;
    }
    return false;
}

bool HelpFontSettings::isChoosable(const QFont &font)
{
    return font.pixelSize() == -1 && font.weight() >= 0 && font.weight() <= 99
           && isChoosablePointSize(font.pointSizeF(), font.family());
}

} // namespace assistantLib
