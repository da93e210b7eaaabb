// The main window on the desktop interface (PulseAudio) when its server dies under running
// feedback: the window shows the stream error and returns to the ready state within seconds,
// no thread of the program goes on spinning, and once the server is back the next start works.
// When the headphones are unplugged under running feedback, the window names them. When the
// server stops answering (SIGSTOP), "Sair" still ends the program.
//
// Each scenario runs in a child process of its own: its CPU time is then the program's alone, and
// RtAudio's list of PulseAudio devices, which it keeps per process, starts empty.

#include <QtTest>

#include <sys/resource.h>

#include "ActionButton.h"
#include "AudioInterfaces.h"
#include "AppResources.h"
#include "AudioOperations.h"
#include "ChildScenario.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "ProcessFreeze.h"
#include "PulseClients.h"
#include "PulseServer.h"
#include "TestWaits.h"
#include "ui_guiAppClass.h"

using namespace MainWindowTesting;

namespace {

const char *const ChildVariable = "KALVORO_PULSE_WINDOW_CHILD";

bool inChild()
{
    return !qEnvironmentVariableIsEmpty(ChildVariable);
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// A configuration confirmed in the options dialog: the monitor of one sink in, a sink out (by
// default the same one).
Values pulseConfiguration(int input, int output, const QString &inputSink = QStringLiteral("KalvoroLoop"),
                          const QString &outputSink = QStringLiteral("KalvoroLoop"))
{
    Values v = jackConfiguration();
    v[QStringLiteral("AudioIO/PlayBackDeviceName")] = QStringLiteral("Monitor of ") + inputSink;
    v[QStringLiteral("AudioIO/PlayBackDeviceId")] = input;
    v[QStringLiteral("AudioIO/RecordDeviceName")] = outputSink;
    v[QStringLiteral("AudioIO/RecordDeviceId")] = output;
    v[QStringLiteral("AudioIO/APINumber")] = AudioInterfaces::Desktop;
    return v;
}

QString silentServerText()
{
    return QStringLiteral("O biofeedback parou: o servidor de áudio da interface %1 deixou de responder.\n"
                          "Quando o servidor voltar a responder, carregue em INICIAR.")
        .arg(AudioInterfaces::displayName(AudioInterfaces::Desktop));
}

// Starts the server and confirms its loop sink for the program: the monitor in, the sink out.
bool startLoop(PulseServer &server, QByteArray *why)
{
    if (!server.start(20000)) {
        *why = server.log();
        return false;
    }
    const int output = pulseDevice("KalvoroLoop");
    const int input = pulseDevice("Monitor of KalvoroLoop");
    if (output < 0 || input < 0) {
        *why = "the loop sink or its monitor is not listed";
        return false;
    }
    writeSettings(pulseConfiguration(input, output));
    return true;
}

} // namespace

class MainWindowPulseTest : public QObject
{
    Q_OBJECT

    // Runs one of the scenarios below in a child process of this program.
    static void runInChild(const char *scenario)
    {
        if (inChild())
            QSKIP("the parent's part");
        const ChildScenario::Result child =
            ChildScenario::run("MainWindowPulseTest", scenario, ChildVariable, QStringLiteral("1"));
        QVERIFY2(child.passed, child.output.constData());
        std::printf("%s", child.output.constData());
    }

private slots:
    void deadServerIsReportedAndTheNextStartWorks() { runInChild("deadServerInChild"); }
    void deviceThatLeavesIsNamed() { runInChild("deviceThatLeavesInChild"); }
    void quittingWhileTheServerIsStoppedEndsTheProgram() { runInChild("quitWhileStoppedInChild"); }
    void questionOpenWhenTheStreamIsLostKeepsItsAnswer() { runInChild("questionKeepsItsAnswerInChild"); }

    void deadServerInChild()
    {
        if (!inChild())
            QSKIP("runs in a child process");
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);
        PulseServer server(QStringLiteral("KalvoroUnused"), QStringLiteral("KalvoroLoop"), 22050);
        QByteArray why;
        QVERIFY2(startLoop(server, &why), why.constData());

        ModalAnswerer answerer;
        std::unique_ptr<MainWindow> w(openReadyWindow(answerer, &why));
        QVERIFY2(w, why.constData());
        QVERIFY2(startFeedback(w.get(), answerer, [&] { click(w->playButton); }, &why), why.constData());
        QTest::qWait(1500);
        QCOMPARE(w->uiState, int(MainWindow::UI_RUNNING));
        answerer.clear();

        server.kill();
        QElapsedTimer timer;
        timer.start();
        const QString streamError = QStringLiteral("O biofeedback parou: o servidor de áudio da interface %1 terminou.\n"
                                                   "Inicie de novo o servidor e carregue em INICIAR.")
                                        .arg(AudioInterfaces::displayName(AudioInterfaces::Desktop));
        const bool reported = MainWindowTesting::waitFor([&] {
            return w->uiState == MainWindow::UI_READY && answerer.seen().size() == 1
                   && QApplication::activeModalWidget() == nullptr;
        });
        const qint64 reportedAfter = timer.elapsed();
        std::printf("the dead server reached the window after %lld ms\n", static_cast<long long>(reportedAfter));
        QVERIFY2(reported, describe(w.get()).constData());
        QCOMPARE(answerer.seen().at(0).text, streamError);
        QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Kalvoro"));
        // About a second here; the bound leaves room for a loaded machine.
        QVERIFY2(reportedAfter < 10000, qPrintable(QStringLiteral("the error and the ready state took %1 ms to reach "
                                                                  "the window after the server died")
                                                       .arg(reportedAfter)));
        QCOMPARE(w->playButton->state, int(ActionButton::Enabled));
        QCOMPARE(w->audioOps->streamLock->available(), 1);

        // Nothing goes on spinning once the stream is reported lost.
        QElapsedTimer quiet;
        quiet.start();
        const double cpuBefore = processCpuSeconds();
        QTest::qWait(2000);
        const double share = (processCpuSeconds() - cpuBefore) / (static_cast<double>(quiet.elapsed()) / 1000.0);
        std::printf("the program used %.1f %% of a core in the %lld ms after the report\n", 100.0 * share,
                    static_cast<long long>(quiet.elapsed()));
        QVERIFY2(share < 0.2, qPrintable(QStringLiteral("the program used %1 % of a core in the %2 ms after the "
                                                        "dead server was reported")
                                             .arg(100.0 * share, 0, 'f', 1)
                                             .arg(quiet.elapsed())));

        // The server back (the same socket, the same sinks): the next start works.
        QVERIFY2(server.start(20000), server.log().constData());
        answerer.clear();
        QVERIFY2(startFeedback(w.get(), answerer, [&] { click(w->playButton); }, &why), why.constData());
        QTest::qWait(500);
        QCOMPARE(w->uiState, int(MainWindow::UI_RUNNING));
        click(w->stopButton);
        QVERIFY2(waitForUiState(w.get(), MainWindow::UI_READY), describe(w.get()).constData());
        QCOMPARE(answerer.seen().size(), 0);
    }

    // The headphones unplugged under running feedback: the window names them and returns to the
    // ready state; a start while they are still gone names them again.
    void deviceThatLeavesInChild()
    {
        if (!inChild())
            QSKIP("runs in a child process");
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);
        PulseServer server(QStringLiteral("KalvoroMic"), QStringLiteral("KalvoroPhones"), 22050);
        QVERIFY2(server.start(20000), server.log().constData());
        PulseClients::SilencePlayer room;
        QVERIFY(room.start(server, QStringLiteral("kalvoro_sink_a")));
        const int output = pulseDevice("KalvoroPhones");
        const int input = pulseDevice("Monitor of KalvoroMic");
        QVERIFY(output >= 0 && input >= 0);
        writeSettings(pulseConfiguration(input, output, QStringLiteral("KalvoroMic"), QStringLiteral("KalvoroPhones")));

        ModalAnswerer answerer;
        QByteArray why;
        std::unique_ptr<MainWindow> w(openReadyWindow(answerer, &why));
        QVERIFY2(w, why.constData());
        QVERIFY2(startFeedback(w.get(), answerer, [&] { click(w->playButton); }, &why), why.constData());
        answerer.clear();

        const QString gone = QStringLiteral("Não foi possível inicializar o processamento de áudio.\n"
                                            "O dispositivo \"KalvoroPhones\" não está disponível.");
        QVERIFY(PulseClients::unloadSink(server, QStringLiteral("kalvoro_sink_b")));
        QVERIFY2(MainWindowTesting::waitFor([&] {
                     return w->uiState == MainWindow::UI_READY && answerer.seen().size() == 1
                            && QApplication::activeModalWidget() == nullptr;
                 }),
                 describe(w.get()).constData());
        QCOMPARE(answerer.seen().at(0).text, gone);
        QCOMPARE(w->playButton->state, int(ActionButton::Enabled));
        // Nothing of the program's plays on, into the microphone's sink or anywhere.
        QVERIFY(MainWindowTesting::waitFor([&] { return PulseClients::streamsOf(server, QCoreApplication::applicationPid()).empty(); }));

        click(w->playButton);
        QVERIFY2(MainWindowTesting::waitFor([&] {
                     return w->uiState == MainWindow::UI_READY && answerer.seen().size() == 2
                            && QApplication::activeModalWidget() == nullptr;
                 }),
                 describe(w.get()).constData());
        QCOMPARE(answerer.seen().at(1).text, gone);
        QCOMPARE(w->audioOps->streamLock->available(), 1);
    }

    // "Sair" while the server is stopped (SIGSTOP) under running feedback: the program ends, as
    // its entry ends it (the event loop returns, the window goes), all while the server is still
    // stopped. The server goes on by itself only long after, should the program wait for it.
    void quitWhileStoppedInChild()
    {
        if (!inChild())
            QSKIP("runs in a child process");
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);
        PulseServer server(QStringLiteral("KalvoroUnused"), QStringLiteral("KalvoroLoop"), 22050);
        QByteArray why;
        QVERIFY2(startLoop(server, &why), why.constData());

        ModalAnswerer answerer({QStringLiteral("Sim")});
        MainWindow *w = openReadyWindow(answerer, &why);
        QVERIFY2(w, why.constData());
        QVERIFY2(startFeedback(w, answerer, [&] { click(w->playButton); }, &why), why.constData());
        QTest::qWait(500);
        answerer.clear();

        ProcessFreeze stopped(server.processId(), 60000);
        connect(qApp, &QGuiApplication::lastWindowClosed, w, &MainWindow::last_window_closed);
        // A moment into the freeze, when a stream waiting for the server would be stuck.
        QTimer::singleShot(1500, w, [w] { click(w->ui->closeButton); });
        const int result = runEventLoop(30000);
        delete w;
        const bool endedWhileStopped = stopped.isStopped();
        stopped.resume();
        QCOMPARE(result, 0);
        // The question, and the lost stream's message where the engine found the loss before
        // the window closed.
        QStringList texts;
        for (const ModalRecord &r : answerer.seen())
            texts << r.text;
        texts.removeAll(silentServerText());
        QCOMPARE(texts, QStringList{QStringLiteral("Escolheu terminar o Kalvoro. Tem a certeza?")});
        QVERIFY2(endedWhileStopped, "the program ended only once the server went on");
    }

    // "Sair" asked while the server is stopped under running feedback, and answered only after
    // the engine has found the stream lost (seconds into the freeze): the one click the user
    // gives goes to the box on top. "Sim" there ends the program; "Não" keeps the window, and
    // the lost stream's message comes after the question, not over it.
    void questionKeepsItsAnswerInChild()
    {
        if (!inChild())
            QSKIP("runs in a child process");
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);
        PulseServer server(QStringLiteral("KalvoroUnused"), QStringLiteral("KalvoroLoop"), 22050);
        QByteArray why;
        QVERIFY2(startLoop(server, &why), why.constData());

        for (const QString &answer : {QStringLiteral("Não"), QStringLiteral("Sim")}) {
            auto answerer = std::make_unique<ModalAnswerer>();
            MainWindow *w = openReadyWindow(*answerer, &why);
            QVERIFY2(w, why.constData());
            QVERIFY2(startFeedback(w, *answerer, [&] { click(w->playButton); }, &why), why.constData());
            QTest::qWait(500);
            answerer.reset();

            auto stopped = std::make_unique<ProcessFreeze>(server.processId(), 60000);
            QMetaObject::Connection quitting =
                connect(qApp, &QGuiApplication::lastWindowClosed, w, &MainWindow::last_window_closed);
            QTimer::singleShot(0, w, [w] { click(w->ui->closeButton); });
            // The user's one answer, given once the engine has found the stream lost and the
            // GUI thread has turned a few times since: to the box on top, by its button of that
            // name, or else by its default button, where the click or the Return lands.
            QString answeredText;
            int turnsSinceLost = 0;
            QTimer user;
            user.setInterval(20);
            connect(&user, &QTimer::timeout, w, [&] {
                if (w->audioOps->errorCode == AudioOperations::NoError || ++turnsSinceLost < 5)
                    return;
                auto *top = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!top)
                    return;
                user.stop();
                answeredText = top->text();
                QAbstractButton *choice = top->defaultButton();
                for (QAbstractButton *b : top->buttons())
                    if (b->text() == answer)
                        choice = b;
                QTimer::singleShot(0, choice, &QAbstractButton::click);
            });
            user.start();
            // After "Não" the window stays: the message that comes then is answered, and the
            // loop ends once the window is ready again with no box open.
            ModalRecord after;
            QTimer afterwards;
            afterwards.setInterval(20);
            connect(&afterwards, &QTimer::timeout, w, [&] {
                if (answeredText.isEmpty())
                    return;
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    if (after.text.isEmpty() && box->text() != answeredText) {
                        after.text = box->text();
                        QTimer::singleShot(0, box->defaultButton(), &QAbstractButton::click);
                    }
                    return;
                }
                if (!after.text.isEmpty() && w->uiState == MainWindow::UI_READY)
                    QCoreApplication::exit(3);
            });
            afterwards.start();
            const int result = runEventLoop(20000);
            const bool endedWhileStopped = stopped->isStopped();
            stopped.reset();
            disconnect(quitting);
            QCOMPARE(answeredText, QStringLiteral("Escolheu terminar o Kalvoro. Tem a certeza?"));
            if (answer == QLatin1String("Sim")) {
                QCOMPARE(result, 0);
                QVERIFY2(endedWhileStopped, "the program ended only once the server went on");
                QCOMPARE(after.text, QString());
            } else {
                QCOMPARE(result, 3);
                QCOMPARE(after.text, silentServerText());
            }
            delete w;
        }
    }
};

QTEST_MAIN(MainWindowPulseTest)
#include "MainWindowPulseTest.moc"
