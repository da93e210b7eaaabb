#include "InterfaceLook.h"

#include "AppResources.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

// Windows lays the forms out in Verdana (the main window's own texts) and Tahoma, its interface
// font (the options dialog and every text that inherits the application font). Measured at
// 96 dpi in every text-bearing widget of both windows, advance against the room the style
// leaves: DejaVu Sans, which stands in for both by default, cuts "Processamento na frequência"
// (167 px in 151) and "Bypass do áudio" (92 in 90), and for the 15-point title needs 254 px of
// 212. Liberation Sans, Verdana's place: 142 of 151 and 80 of 90 (DejaVu Sans Condensed 151 of
// 151, Noto Sans 148). Liberation Sans Narrow, Tahoma's place: the title in 186 px (DejaVu Sans
// Condensed and Liberation Sans need 228) and "Frequência de amostragem" on the one line its
// 22 pixels hold (111 px of 131).
const FontSubstitute interfaceFontSubstitutes[] = {
    {"Verdana", "Liberation Sans"},
    {"Tahoma", "Liberation Sans Narrow"},
};
const int interfaceFontSubstituteCount =
    static_cast<int>(sizeof interfaceFontSubstitutes / sizeof interfaceFontSubstitutes[0]);

QString interfaceFamily()
{
    return QStringLiteral("Tahoma");
}

// The program's look is Cleanlooks; where the style plugin is not installed, Fusion is the
// closest built-in style.
void applyInterfaceStyle()
{
    const QStringList styles = QStyleFactory::keys();
    const QString wanted = styles.contains(QStringLiteral("Cleanlooks"), Qt::CaseInsensitive)
                               ? QStringLiteral("Cleanlooks")
                               : QStringLiteral("Fusion");
    QApplication::setStyle(wanted);
}

// The application font is the Windows interface font at its 8 points; desktops elsewhere
// default to 9 or 10 points, which the fixed forms have no room for.
void applyInterfaceFonts()
{
    for (int i = 0; i < interfaceFontSubstituteCount; ++i) {
        const FontSubstitute &s = interfaceFontSubstitutes[i];
        QFont::insertSubstitution(QString::fromLatin1(s.requested), QString::fromLatin1(s.replacement));
    }
    QFont font = QApplication::font();
    font.setFamily(interfaceFamily());
    font.setPointSize(8);
    QApplication::setFont(font);
}

// On Windows the executable's icon resource is every window's default icon; elsewhere the
// application gives it from its own compiled-in pictures, in all their sizes, so that the
// title bar, the task bar and the window switcher each find the one they draw.
void applyInterfaceIcon()
{
    QApplication::setWindowIcon(applicationIcon());
}

void applyInterfaceLook()
{
    applyInterfaceStyle();
    applyInterfaceFonts();
    applyInterfaceIcon();
}
