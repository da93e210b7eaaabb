// What the window says when the sound server goes while the feedback runs, and when a start
// finds no server: on the desktop interface (a private PulseAudio daemon, and PipeWire's
// PulseAudio server in a private PipeWire session) and on JACK (a private dummy server), the server killed, ended cleanly or stopped (SIGSTOP), or not running at all.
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
#include "PipeWireSession.h"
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

Values desktopConfiguration(const QString &input, const QString &output)
{
    Values v = jackConfiguration();
    v[QStringLiteral("AudioIO/PlayBackDeviceName")] = input;
    v[QStringLiteral("AudioIO/PlayBackDeviceId")] = std::max(pulseDevice(input.toStdString()), 0);
    v[QStringLiteral("AudioIO/RecordDeviceName")] = output;
    v[QStringLiteral("AudioIO/RecordDeviceId")] = std::max(pulseDevice(output.toStdString()), 0);
    v[QStringLiteral("AudioIO/APINumber")] = AudioInterfaces::Desktop;
    return v;
}

// One of the servers, behind what the cases do to it: "pulse", "pipewire" (whose PulseAudio
// server is the one that goes) or "jack".
class TestServer
{
public:
    explicit TestServer(const QString &kind) : desktop(kind != QLatin1String("jack"))
    {
        if (kind == QLatin1String("pipewire"))
            pipewire = std::make_unique<PipeWireSession>();
        else if (desktop)
            pulse = std::make_unique<PulseServer>(QStringLiteral("KalvoroUnused"), QStringLiteral("KalvoroLoop"), 22050);
        else
            jack = std::make_unique<JackDummyServer>(22050, 512);
    }

    // Starts the server and writes settings whose devices open on it.
    bool start(QByteArray *why)
    {
        if (pipewire) {
            if (!pipewire->start()) {
                *why = pipewire->log();
                return false;
            }
            writeSettings(desktopConfiguration(pipewire->micDescription(), pipewire->headphonesDescription()));
            return true;
        }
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
        writeSettings(desktopConfiguration(QStringLiteral("Monitor of KalvoroLoop"), QStringLiteral("KalvoroLoop")));
        return true;
    }

    qint64 serverProcess() const
    {
        if (pipewire)
            return pipewire->processIds().value(3);
        return pulse ? pulse->processId() : jack->processId();
    }

    // The server killed (no goodbye), ended cleanly (it says goodbye to its clients and waits
    // for them), stopped (SIGSTOP, for as long as the case runs) or ended and gone ("absent").
    void apply(const QString &how)
    {
        const auto pid = static_cast<pid_t>(serverProcess());
        if (how == QLatin1String("stop")) {
            freeze = std::make_unique<ProcessFreeze>(pid, 120000);
        } else if (jack) {
            if (how == QLatin1String("kill"))
                jack->kill();
            else if (how == QLatin1String("end"))
                jack->terminate();
            else
                jack->stop();
        } else {
            ::kill(pid, how == QLatin1String("kill") ? SIGKILL : SIGTERM);
            // With no server at the start, it has gone before the start.
            if (how == QLatin1String("absent"))
                for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i)
                    QThread::msleep(10);
        }
    }

    bool desktop;
    std::unique_ptr<PipeWireSession> pipewire;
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
        for (const char *interfaceName : {"pulse", "pipewire", "jack"})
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
        const QString how = parts.value(1);
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);

        TestServer server(parts.value(0));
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
        QCOMPARE(answerer.seen().at(0).text, lostText(server.desktop ? AudioInterfaces::Desktop : AudioInterfaces::LowLatency, how));
        QCOMPARE(w->audioOps->streamLock->available(), 1);
        w.reset();
    }
};

QTEST_MAIN(MainWindowServerLossTest)
#include "MainWindowServerLossTest.moc"
