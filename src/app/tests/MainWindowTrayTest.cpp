// Minimise to the tray and the tray menu, on a private X server with a real notification area
// and a private JACK server: the window hides while the sound goes on, the menu follows the
// state, quitting from the tray asks first, and the window comes back by the icon or the menu.

#include <QtTest>

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSemaphore>
#include <QSystemTrayIcon>
#include <QTimer>

#include "ActionButton.h"
#include "AppResources.h"
#include "AppSettings.h"
#include "AudioOperations.h"
#include "DrawPlots.h"
#include "ImageExpand.h"
#include "JackDummyServer.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "XvfbDisplay.h"
#include "ui_guiAppClass.h"

using namespace MainWindowTesting;

namespace {

struct MenuColumn
{
    bool restore, start, bypass, stop, close;
};

// Where the desktop has no notification service Qt draws the balloon as a window of its own.
QStringList balloonTexts()
{
    QStringList texts;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || QString::fromLatin1(top->metaObject()->className()) != QStringLiteral("QBalloonTip"))
            continue;
        for (QLabel *label : top->findChildren<QLabel *>())
            texts << label->text();
    }
    return texts;
}

bool balloonShows(const QString &text)
{
    for (const QString &t : balloonTexts())
        if (t.contains(text))
            return true;
    return false;
}

} // namespace

class MainWindowTrayTest : public QObject
{
    Q_OBJECT

public:
    explicit MainWindowTrayTest(bool display) : haveDisplay(display) {}

private:
    bool haveDisplay;
    JackDummyServer jack;
    MainWindow *w = nullptr;
    ModalAnswerer *answerer = nullptr;

    void minimise()
    {
        w->showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(w->hiddenInTray, 30000);
        QVERIFY(!w->isVisible());
        QVERIFY(w->trayIcon->isVisible());
        QVERIFY(w->confirmClose);
    }

    void checkMenu(const MenuColumn &c)
    {
        for (QAction *a : {w->restoreAction, w->startAction, w->bypassAction, w->stopAction, w->closeAction})
            QVERIFY(a->isVisible());
        QCOMPARE(w->restoreAction->isEnabled(), c.restore);
        QCOMPARE(w->startAction->isEnabled(), c.start);
        QCOMPARE(w->bypassAction->isEnabled(), c.bypass);
        QCOMPARE(w->stopAction->isEnabled(), c.stop);
        QCOMPARE(w->closeAction->isEnabled(), c.close);
    }

    void startFeedback()
    {
        QByteArray why;
        QVERIFY2(MainWindowTesting::startFeedback(w, *answerer, [this] { click(w->playButton); }, &why),
                 why.constData());
    }

private slots:
    void initTestCase()
    {
        if (!haveDisplay)
            QSKIP("Xvfb could not be started");
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 30000);
        QVERIFY2(startJackServerWhenFree(jack), jack.log().constData());
    }

    void init()
    {
        writeSettings(jackConfiguration());
        answerer = new ModalAnswerer;
        QByteArray why;
        w = openReadyWindow(*answerer, &why);
        QVERIFY2(w, why.constData());
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QCOMPARE(w->uiState, int(MainWindow::UI_READY));
    }

    void cleanup()
    {
        delete w;
        w = nullptr;
        delete answerer;
        answerer = nullptr;
    }

    void minimiseWhileRunningKeepsTheSound()
    {
        click(w->timeToggle);
        startFeedback();
        minimise();
        QCOMPARE(w->restoreAction->text(), QStringLiteral("Restaurar o Kalvoro"));
        QCOMPARE(w->startAction->text(), QStringLiteral("Iniciar biofeedback"));
        QCOMPARE(w->stopAction->text(), QStringLiteral("Parar biofeedback"));
        QCOMPARE(w->closeAction->text(), QStringLiteral("Sair do Kalvoro"));
        QCOMPARE(w->bypassAction->text(), QStringLiteral("Activar bypass do áudio"));
        checkMenu({true, false, true, true, true});
        QVERIFY(!w->plots->timeVisible);
        QVERIFY2(waitFor([] { return balloonShows(QStringLiteral("Biofeedback de áudio activo.")); }, 5000),
                 qPrintable(balloonTexts().join(QLatin1Char('|'))));

        QTest::qWait(500);
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));
        QCOMPARE(w->audioOps->streamLock->available(), 0);

        // Stop and start again from the menu while hidden: the menu follows at once.
        w->stopAction->trigger();
        QVERIFY2(waitForUiState(w, MainWindow::UI_READY), describe(w).constData());
        checkMenu({true, true, false, false, true});
        QByteArray why;
        QVERIFY2(MainWindowTesting::startFeedback(w, *answerer, [this] { w->startAction->trigger(); }, &why),
                 why.constData());
        checkMenu({true, false, true, true, true});

        // A click on the icon brings the window back; the open panel plots again.
        w->tray_icon_activated(QSystemTrayIcon::Context);
        QVERIFY(w->hiddenInTray);
        w->tray_icon_activated(QSystemTrayIcon::Trigger);
        QVERIFY(w->isVisible());
        QVERIFY(!w->trayIcon->isVisible());
        QVERIFY(!w->hiddenInTray);
        QVERIFY(!(w->windowState() & Qt::WindowMinimized));
        QVERIFY(w->plots->timeVisible);
        QVERIFY(!w->plots->specVisible);
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));
        QCOMPARE(answerer->seen().size(), 0);
    }

    void quitFromTheTrayAsksFirst()
    {
        startFeedback();
        minimise();
        answerer->setAnswers({QStringLiteral("Não")});
        w->closeAction->trigger();
        QCOMPARE(answerer->seen().size(), 1);
        const ModalRecord box = answerer->seen().at(0);
        QCOMPARE(box.title, QStringLiteral("Kalvoro"));
        QCOMPARE(box.text, QStringLiteral("Escolheu terminar o Kalvoro. Tem a certeza?"));
        QCOMPARE(box.buttons, QStringList({QStringLiteral("Sim"), QStringLiteral("Não")}));
        QCOMPARE(box.icon, QMessageBox::Question);
        QVERIFY(w->hiddenInTray);
        QVERIFY(w->trayIcon->isVisible());
        QVERIFY(!w->isVisible());
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));

        answerer->setAnswers({QStringLiteral("Sim")});
        w->closeAction->trigger();
        QCOMPARE(answerer->seen().size(), 2);
        QCOMPARE(w->uiState, int(MainWindow::UI_READY));
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Stopped));
    }

    // The program ends with the window, not with the last box shown while it waits in the
    // tray (with no window on screen, every closing box is the last window).
    void onlyTheWindowEndsTheProgram()
    {
        connect(qApp, &QGuiApplication::lastWindowClosed, w, &MainWindow::last_window_closed);
        click(w->specToggle);
        minimise();

        answerer->setAnswers({QStringLiteral("Não")});
        QTimer::singleShot(0, w->closeAction, &QAction::trigger);
        QCOMPARE(runEventLoop(3000), 7);
        QCOMPARE(answerer->seen().size(), 1);
        QVERIFY(w->hiddenInTray);
        QVERIFY(w->trayIcon->isVisible());

        // A start from the tray that fails shows its message; the program stays in the tray.
        // Devices of names the server does not have (one that was unplugged).
        w->audioOps->inputDeviceName = QStringLiteral("USB Headset");
        w->audioOps->outputDeviceName = QStringLiteral("USB Headset");
        w->audioOps->inputDeviceId = 42;
        w->audioOps->outputDeviceId = 42;
        QTimer::singleShot(0, w->startAction, &QAction::trigger);
        QCOMPARE(runEventLoop(3000), 7);
        QCOMPARE(answerer->seen().size(), 2);
        QCOMPARE(answerer->seen().at(1).text, QStringLiteral("Não foi possível inicializar o processamento de áudio.\n"
                                                    "O dispositivo \"USB Headset\" não está disponível."));
        QVERIFY(w->hiddenInTray);

        answerer->setAnswers({QStringLiteral("Sim")});
        QTimer::singleShot(0, w->closeAction, &QAction::trigger);
        QCOMPARE(runEventLoop(30000), 0);
        QVERIFY(!w->hiddenInTray);
        QVERIFY(!w->trayIcon->isVisible());
        // The open panel is stored as open, though the window was hidden when it closed.
        AppSettings reread;
        QVERIFY(reread.load());
        QVERIFY(reread.specVis);
        QVERIFY(!reread.timeVis);
    }

    void restoreEntryWithoutDevice()
    {
        w->set_ui_state(MainWindow::UI_NO_DEVICE);
        minimise();
        checkMenu({false, false, false, false, true});

        // Only the icon brings the window back now; the menu entry restores without activating.
        w->tray_icon_activated(QSystemTrayIcon::DoubleClick);
        QVERIFY(w->isVisible());
        w->set_ui_state(MainWindow::UI_READY);
        minimise();
        checkMenu({true, true, false, false, true});
        w->restoreAction->trigger();
        QVERIFY(w->isVisible());
        QVERIFY(!w->trayIcon->isVisible());
        QVERIFY(!w->hiddenInTray);
    }
};

int main(int argc, char **argv)
{
    XvfbDisplay display;
    const bool haveDisplay = display.start(true);
    QApplication app(argc, argv);
    MainWindowTrayTest test(haveDisplay);
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTrayTest.moc"
