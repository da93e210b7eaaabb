#include "AppResources.h"
#include "MainWindow.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QStyleFactory>
#include <QTranslator>

namespace {

// The program's look is Cleanlooks; where the style plugin is not installed, Fusion is the
// closest built-in style.
void applyStyle()
{
    const QStringList styles = QStyleFactory::keys();
    const QString wanted = styles.contains(QStringLiteral("Cleanlooks"), Qt::CaseInsensitive)
                               ? QStringLiteral("Cleanlooks")
                               : QStringLiteral("Fusion");
    QApplication::setStyle(wanted);
}

// On Windows the executable's icon resource is every window's default icon; elsewhere the
// application gives it from its own compiled-in pictures.
void applyWindowIcon()
{
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/image/appicons/kalvoro_16x16.png")));
}

// The forms have fixed geometry, laid out for the 8-point interface font of Windows; desktops
// elsewhere default to 9 or 10 points, which cuts the ends off labels. The family stays the
// desktop's own.
void applyFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
}

} // namespace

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
        applyStyle();
        applyWindowIcon();
        applyFont();

        auto *window = new MainWindow(language);
        window->show();

        // Qt would also end the loop when a message box closes while the window is hidden in
        // the tray, with no window left on screen; the window decides instead.
        app->setQuitOnLastWindowClosed(false);
        QObject::connect(app, &QGuiApplication::lastWindowClosed, window, &MainWindow::last_window_closed);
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
