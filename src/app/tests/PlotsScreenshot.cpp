// Picture of the main window with its plots running, for the documentation: starts the program's
// window as main() does, presses play after the window is on the screen, lets the feedback run
// for a while and saves what the window shows. Run by scripts/plots-screenshot.sh, which provides
// the display, the audio server with a tone and the settings file.
//
//   plots_screenshot OUTPUT.png [SECONDS]

#include "AppResources.h"
#include "MainWindow.h"

#include <QApplication>
#include <QLocale>
#include <QPixmap>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [SECONDS]\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const int runMs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() * 1000 : 4000;

    QApplication app(argc, argv);
    initAppResources();
    QTranslator translator;
    translator.load(QStringLiteral(":translations/translations/kalvoro_pt"));
    app.installTranslator(&translator);
    QApplication::setStyle(QStyleFactory::keys().contains(QStringLiteral("Cleanlooks"), Qt::CaseInsensitive)
                               ? QStringLiteral("Cleanlooks")
                               : QStringLiteral("Fusion"));

    auto *window = new MainWindow(QLocale::Portuguese);
    window->show();

    int result = 1;
    // The play button's slot, once the start-up event has been handled.
    QTimer::singleShot(1000, window, [window] { QMetaObject::invokeMethod(window, "start_feedback"); });
    QTimer::singleShot(1000 + runMs, window, [&] {
        result = window->grab().save(output) ? 0 : 1;
        std::fprintf(stderr, "%s: %s\n", result == 0 ? "written" : "not written", qPrintable(output));
        app.quit();
    });
    app.exec();
    delete window;
    return result;
}
