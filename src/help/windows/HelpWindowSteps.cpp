#include "HelpWindowSteps.h"

#include "AssistantServer.h"
#include "Config.h"
#include "HelpEntry.h"
#include "HelpLauncher.h"
#include "MainWindow.h"

#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

namespace {

// The link server's failure to listen reaches the person as a critical box, shown before the
// server throws. Set when the application is made rather than when the entry makes a server, so
// that a server made without the entry shows it too; this file is linked into every program that
// can start the help window.
void showServerFailures()
{
    assistantLib::AssistantServer::reportFailure = [](const QString &title, const QString &text) {
        QMessageBox::critical(nullptr, title, text, QMessageBox::Ok);
    };
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(showServerFailures)

namespace assistantLib {

int createHelpWindow(const QStringList &pages, const QString &startFile, bool withServer)
{
    auto *window = new MainWindow;
    window->setObjectName(QStringLiteral("Assistant"));
    if (withServer) {
        try {
            // A child of the window: it lives as long as the window it feeds.
            auto *server = new AssistantServer;
            server->setParent(window);
            std::printf("%d\n", int(server->port));
            std::fflush(stdout);
            QObject::connect(server, &AssistantServer::showLinkRequest, window, &MainWindow::showLinkFromClient);
        } catch (int code) {
            delete window;
            return code;
        }
    }

    // The window took the help's window font when it was made (MainWindow's constructor).
    helpWindow = window;

    if (!startFile.isEmpty())
        window->showLink(MainWindow::fileNameToUrl(startFile));
    else
        window->showLinks(pages);
    return 0;
}

void destroyHelpWindow()
{
    delete helpWindow;
    helpWindow = nullptr;
}

QWidget *helpWindowWidget()
{
    return helpWindow;
}

void closeHelpWindows()
{
    const QList<MainWindow *> windows = MainWindow::allWindows;
    for (MainWindow *window : windows) {
        if (window != helpWindow && window->isVisible())
            window->close();
    }
    if (helpWindow && helpWindow->isVisible())
        helpWindow->close();
}

bool helpWindowVisible()
{
    return helpWindow && helpWindow->isVisible();
}

QRect helpWindowGeometry()
{
    return helpWindow ? helpWindow->geometry() : QRect();
}

void placeHelpWindow(HelpLauncher &launcher, bool firstCreation, bool visible)
{
    MainWindow *window = helpWindow;
    if (!window)
        return;
    if (firstCreation) {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QSize available = screen ? screen->availableGeometry().size() : QSize(1100, 800);
        const QRect rect =
            HelpLauncher::centredClientRect(available, window->frameSize(), window->pos(), window->geometry());
        if (!launcher.geometry)
            launcher.geometry = new QRect;
        *launcher.geometry = rect;
    }
    window->setWindowIcon(QIcon(QString::fromLatin1(launcher.iconPath)));
    if (launcher.geometry)
        window->setGeometry(*launcher.geometry);
    window->setVisible(visible);
}

} // namespace assistantLib
