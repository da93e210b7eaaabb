// Closing the main window: a confirmed close stops the sound and saves the settings, "Não"
// keeps everything, a save that fails is reported, quitting with the help window open ends the
// program, also in the middle of a help index build, which then stops and saves nothing, and
// without a tray a minimise stays a minimise.

#include <QtTest>

#include <QAction>
#include <QDir>
#include <QLocale>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>

#include "ActionButton.h"
#include "AppResources.h"
#include "AppSettings.h"
#include "AudioOperations.h"
#include "HelpDocTree.h"
#include "HelpEntry.h"
#include "HelpLauncher.h"
#include "Index.h"
#include "JackDummyServer.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "ui_guiAppClass.h"

using namespace MainWindowTesting;

namespace {

} // namespace

class MainWindowCloseTest : public QObject
{
    Q_OBJECT

    JackDummyServer jack;
    MainWindow *w = nullptr;
    ModalAnswerer *answerer = nullptr;

    void startFeedback()
    {
        QByteArray why;
        QVERIFY2(MainWindowTesting::startFeedback(w, *answerer, [this] { click(w->playButton); }, &why),
                 why.constData());
    }

private slots:
    void initTestCase()
    {
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);
        QVERIFY2(startJackServerWhenFree(jack), jack.log().constData());
    }

    void init()
    {
        writeSettings(jackConfiguration());
        answerer = new ModalAnswerer;
        QByteArray why;
        w = openReadyWindow(*answerer, &why);
        QVERIFY2(w, why.constData());
        QCOMPARE(w->uiState, int(MainWindow::UI_READY));
    }

    void cleanup()
    {
        delete w;
        w = nullptr;
        delete answerer;
        answerer = nullptr;
        removeSettings();
    }

    void confirmedCloseStopsAndSaves()
    {
        startFeedback();
        w->ui->volumeSlider->setValue(70);
        w->ui->pitchSlider->setValue(25);
        QCoreApplication::sendPostedEvents();

        answerer->setAnswers({QStringLiteral("Sim")});
        QVERIFY(w->close());
        QCOMPARE(answerer->seen().size(), 1);
        QCOMPARE(answerer->seen().at(0).text, QStringLiteral("Escolheu terminar o Kalvoro. Tem a certeza?"));
        QCOMPARE(answerer->seen().at(0).buttons, QStringList({QStringLiteral("Sim"), QStringLiteral("Não")}));
        QVERIFY(!w->isVisible());
        QCOMPARE(w->uiState, int(MainWindow::UI_READY));
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Stopped));
        // The callback ends the stream and gives the engine back.
        QTRY_COMPARE_WITH_TIMEOUT(w->audioOps->streamLock->available(), 1, 30000);

        AppSettings reread;
        QVERIFY(reread.load());
        QCOMPARE(reread.volumnValue, 70);
        QCOMPARE(reread.pitchValue, 25);
        QCOMPARE(reread.apiNumber, 5);
        QVERIFY(!reread.firstExecution);
    }

    void noKeepsEverything()
    {
        startFeedback();
        const QByteArray before = readRaw();
        answerer->setAnswers({QStringLiteral("Não")});
        click(w->ui->closeButton);
        QCOMPARE(answerer->seen().size(), 1);
        QVERIFY(w->isVisible());
        QCOMPARE(w->uiState, int(MainWindow::UI_RUNNING));
        QTest::qWait(200);
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Running));
        QCOMPARE(readRaw(), before);
        QVERIFY(w->confirmClose);
    }

    void failedSaveIsReported()
    {
        // A folder where the file belongs: nothing can be written there.
        const QString path = settingsPath();
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path));
        answerer->setAnswers({QStringLiteral("Sim")});
        QVERIFY(w->close());
        QCOMPARE(answerer->seen().size(), 2);
        QVERIFY(w->settings->lastSaveFailed);
        QVERIFY(answerer->seen().at(1).text.startsWith(QStringLiteral("Não foi possível guardar as definições do Kalvoro")));
        QVERIFY(!w->isVisible());
    }

    // "Sim" ends the program with the help window open too: the help window saves its settings
    // as on its own close, and the event loop the entry runs returns 0.
    void quittingWithTheHelpOpenEndsTheProgram()
    {
        QSettings().clear();
        QTemporaryDir docs;
        const QByteArray profile = QFile::encodeName(HelpDocTree::writeProfile(docs.path(), QStringLiteral("quit")));
        w->helpLauncher->loadProfile(profile.constData(), QLocale::Portuguese);
        QWidget *help = assistantLib::helpWindowWidget();
        QVERIFY(help);
        click(w->ui->helpButton);
        QVERIFY(help->isVisible());

        connect(qApp, &QGuiApplication::lastWindowClosed, w, &MainWindow::last_window_closed);
        answerer->setAnswers({QStringLiteral("Sim")});
        QTimer::singleShot(0, w, [this] { click(w->ui->closeButton); });
        QCOMPARE(runEventLoop(30000), 0);
        QCOMPARE(answerer->seen().size(), 1);
        QVERIFY(!w->isVisible());
        QVERIFY(!help->isVisible());

        QSettings settings;
        QVERIFY(!settings.value(QStringLiteral("4.3/windowGeometry")).toByteArray().isEmpty());
        const QStringList pages = settings.value(QStringLiteral("4.3/Profile/quit/Source")).toStringList();
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages.first().endsWith(QStringLiteral("/index.html")), qPrintable(pages.first()));
        assistantLib::closeHelpBrowser();
    }

    void quittingDuringAnIndexBuildStopsIt_data()
    {
        QTest::addColumn<bool>("fromTheTray");
        QTest::newRow("Sair") << false;
        QTest::newRow("the tray's Sair do Kalvoro") << true;
    }

    // The full-text index of 401 pages builds inside a handler of the event loop, as the help's
    // search tab runs it; the user quits at its fifth step of progress (page 17). Qt ends the
    // loop only once that handler returns: the build must stop there and then, with nothing
    // half-built saved.
    void quittingDuringAnIndexBuildStopsIt()
    {
        QFETCH(bool, fromTheTray);
        QSettings().clear();
        QTemporaryDir docs;
        const QByteArray profile =
            QFile::encodeName(HelpDocTree::writeProfile(docs.path(), QStringLiteral("build"), 400));
        w->helpLauncher->loadProfile(profile.constData(), QLocale::Portuguese);
        QWidget *help = assistantLib::helpWindowWidget();
        QVERIFY(help);
        click(w->ui->helpButton);
        QVERIFY(help->isVisible());
        const QString dictionary = QDir::homePath() + QStringLiteral("/.assistant/indexdb40.dict.build");
        QFile::remove(dictionary);

        connect(qApp, &QGuiApplication::lastWindowClosed, w, &MainWindow::last_window_closed);
        answerer->setAnswers({QStringLiteral("Sim")});
        int steps = 0;
        QTimer::singleShot(0, w, [&] {
            // The tab schedules the set-up, which makes the index and then processes events
            // once before it reads a page.
            help->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(3);
            QTimer::singleShot(0, w, [&] {
                auto *index = help->findChild<assistantLib::Index *>();
                QVERIFY(index);
                connect(index, &assistantLib::Index::indexingProgress, w, [&] {
                    if (++steps != 5)
                        return;
                    // Clicked as the user does: delivered among the events the build processes.
                    QTimer::singleShot(0, w, [&] {
                        if (fromTheTray)
                            w->closeAction->trigger();
                        else
                            click(w->ui->closeButton);
                    });
                });
            });
        });
        QCOMPARE(runEventLoop(60000), 0);
        QCOMPARE(answerer->seen().size(), 1);
        QCOMPARE(answerer->seen().at(0).text, QStringLiteral("Escolheu terminar o Kalvoro. Tem a certeza?"));
        QVERIFY(!w->isVisible());
        QCOMPARE(steps, 5); // of 101
        QVERIFY(!QFileInfo::exists(dictionary));
        assistantLib::closeHelpBrowser();
    }

    void languageSwitchAsksThenRestarts()
    {
        // Already Portuguese: nothing to ask.
        w->call_select_language_portuguese();
        QCOMPARE(answerer->seen().size(), 0);

        answerer->setAnswers({QStringLiteral("No")});
        w->call_select_language_english();
        QCOMPARE(answerer->seen().size(), 1);
        const ModalRecord box = answerer->seen().at(0);
        QCOMPARE(box.title, QStringLiteral("Kalvoro Modificação de linguagem"));
        QCOMPARE(box.text, QStringLiteral("This operation will restart Kalvoro.\nConfirm?"));
        QCOMPARE(box.buttons, QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
        QVERIFY(!w->restartRequested);
        QCOMPARE(w->language, int(QLocale::Portuguese));
        QVERIFY(w->isVisible());

        // "Yes" closes the window through the usual confirmation; the entry then restarts.
        answerer->setAnswers({QStringLiteral("Yes"), QStringLiteral("Sim")});
        w->call_select_language_english();
        QCOMPARE(answerer->seen().size(), 3);
        QCOMPARE(answerer->seen().at(2).text, QStringLiteral("Escolheu terminar o Kalvoro. Tem a certeza?"));
        QVERIFY(w->restartRequested);
        QCOMPARE(w->language, int(QLocale::English));
        QVERIFY(!w->isVisible());
    }

    void minimiseWithoutTrayStaysMinimised()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        w->showMinimized();
        QCoreApplication::sendPostedEvents();
        QTest::qWait(50);
        QVERIFY(!w->hiddenInTray);
        QVERIFY(!w->isHidden());
        QVERIFY(w->confirmClose);
        QVERIFY(!w->trayIcon->isVisible());
        QCOMPARE(answerer->seen().size(), 0);
    }
};

QTEST_MAIN(MainWindowCloseTest)
#include "MainWindowCloseTest.moc"
