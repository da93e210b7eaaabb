// Pictures of the help windows as a user sees them, for looking at their texts and layout: the
// help window on a profile (the installed documentation by default), the font settings dialog
// and the topic chooser; then the window on each page named (a path beside the profile, with an
// optional #anchor), scrolled to it, as page-N.png, in a window tall enough for a section and
// its table. Run on a real display (Xvfb, 1600 pixels high for those):
//
//   help_window_pictures OUTPUT_FOLDER [PROFILE [PAGE...]]

#include "Config.h"
#include "FontSettingsDialog.h"
#include "HelpEntry.h"
#include "HelpLauncher.h"
#include "MainWindow.h"
#include "TopicChooser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

bool save(QWidget *widget, const QString &path)
{
    QTest::qWait(300);
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [PROFILE]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QByteArray profile = argc > 2 ? QByteArray(argv[2]) : QByteArray("help/pt/helpIndex.adp");

    HelpLauncher launcher(nullptr, QLocale::Portuguese, profile.constData());
    assistantLib::MainWindow *window = assistantLib::helpWindow;
    if (!window) {
        std::fprintf(stderr, "no help window for %s\n", profile.constData());
        return 1;
    }
    window->show();
    window->raise();
    // A window never shown would be saved as an empty picture: that counts as a failure.
    bool ok = QTest::qWaitForWindowExposed(window) && save(window, out + "/help-window.png");

    // The font dialog as the Edit menu opens it: on the configuration's fonts.
    assistantLib::FontSettingsDialog fonts;
    assistantLib::HelpFontSettings settings = assistantLib::Config::current->fonts();
    QTimer::singleShot(0, &fonts, [&] {
        ok = QTest::qWaitForWindowExposed(&fonts) && save(&fonts, out + "/font-settings.png") && ok;
        fonts.reject();
    });
    fonts.run(settings);

    assistantLib::TopicChooser chooser(nullptr, {QString::fromUtf8("Atraso e volume"), QString::fromUtf8("Definições"),
                                                QString::fromUtf8("Gráficos do sinal")},
                                       {"a", "b", "c"}, QString::fromUtf8("atraso"));
    chooser.show();
    ok = QTest::qWaitForWindowExposed(&chooser) && save(&chooser, out + "/topic-chooser.png") && ok;
    chooser.hide();

    const QString folder = QFileInfo(QString::fromLocal8Bit(profile)).absolutePath();
    if (argc > 3)
        window->resize(window->width(), 1500);
    for (int i = 3; i < argc; ++i) {
        window->showLink(QUrl::fromLocalFile(folder + QLatin1Char('/')).resolved(QUrl(QString::fromLocal8Bit(argv[i]))).toString());
        ok = save(window, out + QStringLiteral("/page-%1.png").arg(i - 2)) && ok;
    }

    assistantLib::closeHelpBrowser();
    return ok ? 0 : 1;
}
