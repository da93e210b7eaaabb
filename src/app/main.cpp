#include "AppResources.h"
#include "InterfaceLook.h"
#include "MainWindow.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    int language = QLocale::Portuguese;
    for (;;) {
        auto *app = new QApplication(argc, argv);
        initAppResources();
        auto *translator = new QTranslator;
        translator->load(language == QLocale::English ? QStringLiteral(":translations/translations/kalvoro_en")
                                                      : QStringLiteral(":translations/translations/kalvoro_pt"));
        app->installTranslator(translator);
        applyInterfaceLook();

        auto *window = new MainWindow(language);
        window->show();

        // Qt would also end the loop when a message box closes while the window is hidden in
        // the tray, with no window left on screen; the window decides instead.
        app->setQuitOnLastWindowClosed(false);
        QObject::connect(app, &QGuiApplication::lastWindowClosed, window, &MainWindow::last_window_closed);
        // A logout, a shutdown or a terminal asks the program to end as "Sair" would.
        TerminationSignals::instance()->install();
        QObject::connect(TerminationSignals::instance(), &TerminationSignals::received, window,
                         &MainWindow::end_on_signal);
        app->exec();

        const bool restart = window->restartRequested;
        language = window->language;
        // The window goes before the process ends: its engine closes the stream only after the
        // audio callback has let go of it, so the driver never calls into a program that is
        // already tearing itself down.
        delete window;
        if (!restart)
            return 0;
        app->removeTranslator(translator);
        delete translator;
        delete app;
    }
}
