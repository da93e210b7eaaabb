// A sound server without any default device: plain PulseAudio with no device at all, and a
// PipeWire session whose session manager (WirePlumber) has gone, which keeps the devices listed
// but links no stream to them. The start-up says what is wrong with the server and what to do,
// never that the settings are at fault, and the options dialog opens after it.

#include <QtTest>

#include "ActionButton.h"
#include "AppResources.h"
#include "AppSettings.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "MainWindow.h"
#include "MainWindowTesting.h"
#include "ModalAnswerer.h"
#include "PipeWireSession.h"
#include "PulseServer.h"

using namespace MainWindowTesting;

namespace {

// A set-up confirmed on the desktop interface: these devices by the server's names.
Values desktopConfiguration(const QString &input, const QString &inputId, const QString &output,
                            const QString &outputId)
{
    Values v = jackConfiguration();
    v[QStringLiteral("AudioIO/APINumber")] = AudioInterfaces::Desktop;
    v[QStringLiteral("AudioIO/PlayBackDeviceName")] = input;
    v[QStringLiteral("AudioIO/PlayBackDeviceServerId")] = inputId;
    v[QStringLiteral("AudioIO/PlayBackDeviceId")] = 0;
    v[QStringLiteral("AudioIO/RecordDeviceName")] = output;
    v[QStringLiteral("AudioIO/RecordDeviceServerId")] = outputId;
    v[QStringLiteral("AudioIO/RecordDeviceId")] = 1;
    return v;
}

const QString loadErrorStart = QStringLiteral("Ocorreu um erro ao carregar as definições");

// What the window says of a PipeWire session without its session manager.
QString withoutSessionManager(PipeWireSession &session)
{
    QByteArray info;
    session.runClient(QStringLiteral("pactl"), {QStringLiteral("info")}, &info);
    const QByteArray serverName = info.mid(info.indexOf("Server Name: ") + 13).split('\n').first();
    return QStringLiteral("O servidor de som \"%1\" não tem nenhum dispositivo predefinido:\n"
                          "o gestor de sessão do PipeWire (wireplumber) não está a correr.\n"
                          "Inicie-o (systemctl --user start wireplumber, ou volte a entrar na sessão)\n"
                          "e escolha os dispositivos nas opções da aplicação.")
        .arg(QString::fromUtf8(serverName));
}

Values pipewireConfiguration(const PipeWireSession &session)
{
    return desktopConfiguration(session.micDescription(), session.micName(), session.headphonesDescription(),
                                session.headphonesName());
}

} // namespace

class MainWindowNoDefaultsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initAppResources();
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void startupNamesTheServersFault_data()
    {
        QTest::addColumn<bool>("pipewire");
        QTest::newRow("PulseAudio without devices") << false;
        QTest::newRow("PipeWire without its session manager") << true;
    }

    void startupNamesTheServersFault()
    {
        QFETCH(bool, pipewire);
        std::unique_ptr<PulseServer> pulse;
        std::unique_ptr<PipeWireSession> session;
        QString message;
        if (pipewire) {
            session = std::make_unique<PipeWireSession>();
            QVERIFY2(session->start(), session->log().constData());
            writeSettings(pipewireConfiguration(*session));
            QVERIFY2(session->stopSessionManager(), session->log().constData());
            message = withoutSessionManager(*session);
        } else {
            pulse = std::make_unique<PulseServer>();
            QVERIFY2(pulse->start(20000), pulse->log().constData());
            QCOMPARE(pulse->runClient(QStringLiteral("pactl"), {QStringLiteral("unload-module"),
                                                                QStringLiteral("module-null-sink")}),
                     0);
            writeSettings(desktopConfiguration(QStringLiteral("Monitor of KalvoroSinkA"),
                                               QStringLiteral("kalvoro_sink_a.monitor"), QStringLiteral("KalvoroSinkA"),
                                               QStringLiteral("kalvoro_sink_a")));
            message = QStringLiteral("O servidor de som \"pulseaudio\" não tem nenhum dispositivo de áudio.\n"
                                     "Ligue um dispositivo, ou verifique a configuração do servidor,\n"
                                     "e escolha os dispositivos nas opções da aplicação.");
        }

        ModalAnswerer answerer;
        auto *w = new MainWindow(QLocale::Portuguese);
        QVERIFY2(!w->startupMessage.startsWith(loadErrorStart), qPrintable(w->startupMessage));
        QCOMPARE(w->startupMessage, message);
        QCOMPARE(w->uiState, int(MainWindow::UI_NO_DEVICE));
        QVERIFY(w->settings->audioSettingsInvalid);
        // The message, then the options dialog, which the answerer cancels; a server without a
        // single device has the dialog say so in a box of its own.
        QVERIFY(waitForStartupAnswered(answerer));
        QCOMPARE(answerer.seen().at(0).text, message);
        bool options = false;
        for (int i = 1; i < answerer.seen().size(); ++i)
            options = options || answerer.seen().at(i).className == QStringLiteral("AppOptions")
                      || (!pipewire && answerer.seen().at(i).title == QStringLiteral("Kalvoro - Opções"));
        QVERIFY2(options, modalTexts(answerer.seen()).constData());
        // The stored choice is kept for the day the server has its devices again.
        QCOMPARE(w->settings->recordDeviceServerId, pipewire ? session->headphonesName() : QStringLiteral("kalvoro_sink_a"));
        delete w;
    }

    // The session manager gone after a start-up that found the devices: INICIAR says the same.
    void startOnPipeWireWithoutItsSessionManager()
    {
        PipeWireSession session;
        QVERIFY2(session.start(), session.log().constData());
        writeSettings(pipewireConfiguration(session));
        ModalAnswerer answerer;
        QByteArray why;
        std::unique_ptr<MainWindow> w(openReadyWindow(answerer, &why));
        QVERIFY2(w, why.constData());
        QVERIFY2(session.stopSessionManager(), session.log().constData());
        answerer.clear();
        click(w->playButton);
        QVERIFY(waitFor([&] { return !answerer.seen().isEmpty() && !QApplication::activeModalWidget(); }));
        QCOMPARE(answerer.seen().at(0).text, QStringLiteral("Não foi possível inicializar o processamento de áudio.\n")
                                                 + withoutSessionManager(session));
        QCOMPARE(w->audioOps->state.load(), int(AudioOperations::Stopped));
    }
};

QTEST_MAIN(MainWindowNoDefaultsTest)
#include "MainWindowNoDefaultsTest.moc"
