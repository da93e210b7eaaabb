// What the window says when the sound server goes while the feedback runs, and when a start
// finds no server: on the desktop interface (a private PulseAudio daemon) and on JACK (a private
// dummy server), the server killed, ended cleanly or stopped (SIGSTOP), or not running at all.
// The message names the interface and what became of its server; the window is back in the
// ready state.
//
// Each case runs in a child process of its own: RtAudio keeps its lists of devices per process,
// and a killed server's clients leave nothing behind for the next case.

#include <QtTest>

#include <memory>

#include "ActionButton.h"
#include "AppResources.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "ChildScenario.h"
#include "JackDummyServer.h"
#include "JackServerSlot.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "ProcessFreeze.h"
#include "PulseServer.h"
#include "TestWaits.h"

using namespace MainWindowTesting;

namespace {

const char *const CaseVariable = "KALVORO_SERVER_LOSS_CASE";

QString childCase()
{
    return qEnvironmentVariable(CaseVariable);
}

QString lostText(int api, const QString &how)
{
    const QString name = AudioInterfaces::displayName(api);
    if (how == QLatin1String("stop"))
        return QStringLiteral("O biofeedback parou: o servidor de áudio da interface %1 deixou de responder.\n"
                              "Quando o servidor voltar a responder, carregue em INICIAR.")
            .arg(name);
    if (how == QLatin1String("absent"))
        return QStringLiteral("Não foi possível inicializar o processamento de áudio.\n"
                              "Não há nenhum servidor de áudio a correr para a interface %1.\n"
                              "Inicie o servidor (veja \"Resolução de problemas\" no manual) e carregue de novo em "
                              "INICIAR.")
            .arg(name);
    return QStringLiteral("O biofeedback parou: o servidor de áudio da interface %1 terminou.\n"
                          "Inicie de novo o servidor e carregue em INICIAR.")
        .arg(name);
}

// One of the two servers, behind what the cases do to it.
class TestServer
{
public:
    explicit TestServer(bool desktop) : desktop(desktop)
    {
        if (desktop)
            pulse = std::make_unique<PulseServer>(QStringLiteral("KalvoroUnused"), QStringLiteral("KalvoroLoop"), 22050);
        else
            jack = std::make_unique<JackDummyServer>(22050, 512);
    }

    // Starts the server and writes settings whose devices open on it.
    bool start(QByteArray *why)
    {
        if (!desktop) {
            if (!startJackServerWhenFree(*jack)) {
                *why = jack->log();
                return false;
            }
            writeSettings(jackConfiguration());
            return true;
        }
        if (!pulse->start(20000)) {
            *why = pulse->log();
            return false;
        }
        const int output = pulseDevice("KalvoroLoop");
        const int input = pulseDevice("Monitor of KalvoroLoop");
        if (output < 0 || input < 0) {
            *why = "the loop sink or its monitor is not listed";
            return false;
        }
        Values v = jackConfiguration();
        v[QStringLiteral("AudioIO/PlayBackDeviceName")] = QStringLiteral("Monitor of KalvoroLoop");
        v[QStringLiteral("AudioIO/PlayBackDeviceId")] = input;
        v[QStringLiteral("AudioIO/RecordDeviceName")] = QStringLiteral("KalvoroLoop");
        v[QStringLiteral("AudioIO/RecordDeviceId")] = output;
        v[QStringLiteral("AudioIO/APINumber")] = AudioInterfaces::Desktop;
        writeSettings(v);
        return true;
    }

    // The server killed (no goodbye), ended cleanly (it says goodbye to its clients and waits
    // for them), stopped (SIGSTOP, for as long as the case runs) or ended and gone ("absent").
    void apply(const QString &how)
    {
        if (how == QLatin1String("kill")) {
            desktop ? pulse->kill() : jack->kill();
        } else if (how == QLatin1String("end")) {
            if (desktop)
                ::kill(static_cast<pid_t>(pulse->processId()), SIGTERM);
            else
                jack->terminate();
        } else if (how == QLatin1String("stop")) {
            freeze = std::make_unique<ProcessFreeze>(desktop ? pulse->processId() : jack->processId(), 120000);
        } else {
            desktop ? pulse->stop() : jack->stop();
        }
    }

    bool desktop;
    std::unique_ptr<PulseServer> pulse;
    std::unique_ptr<JackDummyServer> jack;
    std::unique_ptr<ProcessFreeze> freeze;
};

} // namespace

class MainWindowServerLossTest : public QObject
{
    Q_OBJECT

private slots:
    void serverLoss_data()
    {
        QTest::addColumn<QString>("interfaceName");
        QTest::addColumn<QString>("how");
        for (const char *interfaceName : {"desktop", "jack"})
            for (const char *how : {"kill", "end", "stop", "absent"})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(interfaceName, how)))
                    << QString::fromLatin1(interfaceName) << QString::fromLatin1(how);
    }

    void serverLoss()
    {
        if (!childCase().isEmpty())
            QSKIP("the parent's part");
        QFETCH(QString, interfaceName);
        QFETCH(QString, how);
        const ChildScenario::Result child = ChildScenario::run("MainWindowServerLossTest", "caseInChild", CaseVariable,
                                                               interfaceName + QLatin1Char(':') + how);
        QVERIFY2(child.passed, child.output.constData());
    }

    void caseInChild()
    {
        if (childCase().isEmpty())
            QSKIP("runs in a child process");
        const QStringList parts = childCase().split(QLatin1Char(':'));
        const bool desktop = parts.value(0) == QLatin1String("desktop");
        const QString how = parts.value(1);
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);

        TestServer server(desktop);
        QByteArray why;
        QVERIFY2(server.start(&why), why.constData());
        ModalAnswerer answerer;
        std::unique_ptr<MainWindow> w(openReadyWindow(answerer, &why));
        QVERIFY2(w, why.constData());

        if (how == QLatin1String("absent")) {
            server.apply(how);
            answerer.clear();
            click(w->playButton);
        } else {
            QVERIFY2(startFeedback(w.get(), answerer, [&] { click(w->playButton); }, &why), why.constData());
            // A while of running feedback, as a session has before its server goes.
            QTest::qWait(1000);
            QCOMPARE(w->uiState, int(MainWindow::UI_RUNNING));
            answerer.clear();
            server.apply(how);
        }
        QVERIFY2(MainWindowTesting::waitFor([&] {
                     return w->uiState == MainWindow::UI_READY && answerer.seen().size() == 1
                            && QApplication::activeModalWidget() == nullptr;
                 }),
                 describe(w.get()) + "\n" + modalTexts(answerer.seen()));
        QCOMPARE(answerer.seen().at(0).text, lostText(desktop ? AudioInterfaces::Desktop : AudioInterfaces::LowLatency, how));
        QCOMPARE(w->audioOps->streamLock->available(), 1);
        w.reset();
    }
};

QTEST_MAIN(MainWindowServerLossTest)
#include "MainWindowServerLossTest.moc"
