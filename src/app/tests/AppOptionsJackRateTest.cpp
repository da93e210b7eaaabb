// The options dialog on a JACK server at a rate the program does not offer on JACK (48000 Hz,
// PipeWire's own rate and a common jackd -r), and at the one it does (44100 Hz).
//
// The binary runs on whichever libjack it loaded: once on jackd2's (a private jackd on the dummy
// driver beside a private PulseAudio daemon for the desktop interface) and once with PipeWire's
// library first on LD_LIBRARY_PATH (a private PipeWire session, whose PulseAudio server is the
// desktop interface).
//
// At 48000 Hz the dialog says so in the words of the start-up message, "Confirmar" refuses with
// them and leaves the dialog open with nothing written, "Cancelar" leaves, and the desktop
// interface can still be chosen and confirmed. At 44100 Hz the JACK devices confirm.

#include "AppOptionsTesting.h"

#include "JackRateNotice.h"
#include "PipeWireSession.h"

namespace {

struct Devices
{
    QString jackInput;
    QString jackOutput;
    QString desktopInput;
    QString desktopOutput;
};

} // namespace

class AppOptionsJackRateTest : public QObject, protected OptionsFixture
{
    Q_OBJECT

    std::unique_ptr<PipeWireSession> session;
    Devices devices;
    int jackRate = 0;

    bool onPipeWire() const { return PipeWireSession::jackLibraryLoaded(); }

    // The servers at that JACK rate; PipeWire's session keeps its own rate unless forced.
    void startServers(int rate)
    {
        if (onPipeWire()) {
            if (!session) {
                session = std::make_unique<PipeWireSession>();
                QVERIFY2(session->start(), session->log().constData());
            }
            if (rate != 48000)
                QVERIFY2(session->forceGraph(rate, 512), session->log().constData());
            devices = {session->micDescription(), session->headphonesDescription(), session->micDescription(),
                       session->headphonesDescription()};
        } else {
            if (!pulse) {
                pulse = startedPulse();
                QVERIFY(pulse);
            }
            if (!jack || jack->sampleRate() != rate) {
                jack.reset();
                jack = startedJack({}, rate);
                QVERIFY(jack);
            }
            devices = {jackDevice, jackDevice, monitorA, sinkA};
        }
        jackRate = rate;
        qInfo("JACK at %d Hz on %s", rate, onPipeWire() ? "PipeWire's JACK library" : "jackd2");
        QVERIFY(deviceNumber(LowLatency, devices.jackOutput) >= 0);
        QVERIFY(deviceNumber(Desktop, devices.desktopOutput) >= 0);
    }

    // A set-up confirmed on the desktop interface, as the settings file gives it back.
    void storeDesktop()
    {
        storeChoice(Desktop, devices.desktopInput, devices.desktopOutput, 22050);
        settings->playBackDeviceChannels = 1;
    }

    // A set-up confirmed on JACK at 44100 Hz, which the start-up found the server not to run at:
    // the state in which the main window opens the dialog for the user.
    void storeJackFoundInvalid()
    {
        storeChoice(LowLatency, devices.jackInput, devices.jackOutput, 44100);
        settings->audioSettingsInvalid = true;
    }

    void pressJackDevices()
    {
        pressRow(inputTree(), deviceRow(inputTree(), LowLatency, devices.jackInput));
        pressRow(outputTree(), deviceRow(outputTree(), LowLatency, devices.jackOutput));
    }

    QComboBox *rateBox() const { return child<QComboBox>("sampleRateBox"); }

    QString notice() const { return JackRateNotice::text(jackRate, QStringLiteral("Kalvoro")); }

private slots:
    void init()
    {
        initAppResources();
        openDialog();
    }

    void cleanup() { tearDown(); }

    void cleanupTestCase()
    {
        session.reset();
        jack.reset();
        pulse.reset();
    }

    // The JACK devices chosen in a dialog opened on a confirmed desktop set-up: the rate is
    // named, "Confirmar" refuses and the dialog stays; then either the desktop devices are
    // chosen and confirmed, or "Cancelar" leaves with nothing written.
    void aServerAtAnotherRateIsNamedAndConfirmRefused_data()
    {
        QTest::addColumn<bool>("thenDesktop");
        QTest::newRow("then the desktop interface") << true;
        QTest::newRow("then Cancelar") << false;
    }

    void aServerAtAnotherRateIsNamedAndConfirmRefused()
    {
        QFETCH(bool, thenDesktop);
        startServers(48000);
        storeDesktop();
        const Stored before = snapshot(*settings);
        QVector<ModalRecord> refusal;
        bool stayedOpen = false;
        const bool accepted = runDialog([&] {
            pressJackDevices();
            QCOMPARE(comboItems(rateBox()), QStringList{QStringLiteral("JACK: %1 Hz").arg(jackRate)});
            QVERIFY(!rateBox()->isEnabled());
            QCOMPARE(rateBox()->toolTip(), notice());
            QVERIFY(okButton()->isEnabled());
            refusal = confirm();
            stayedOpen = dialog->isVisible();
            QCOMPARE(snapshot(*settings), before);
            shot(QStringLiteral("options-jack-48000-%1").arg(onPipeWire() ? "pipewire" : "jackd"));
            if (thenDesktop) {
                pressRow(inputTree(), deviceRow(inputTree(), Desktop, devices.desktopInput));
                pressRow(outputTree(), deviceRow(outputTree(), Desktop, devices.desktopOutput));
                QVERIFY(rateBox()->isEnabled());
                QVERIFY2(comboItems(rateBox()).contains(QStringLiteral("22050 Hz")),
                         qPrintable(comboItems(rateBox()).join(QLatin1Char(' '))));
                QCOMPARE(rateBox()->toolTip(), QStringLiteral("Frequência de amostragem do áudio"));
                QVERIFY2(confirm().isEmpty(), "a box at the desktop interface's confirmation");
            } else {
                QVERIFY(cancelButton()->isEnabled());
                QTest::mouseClick(cancelButton(), Qt::LeftButton);
            }
        });
        QCOMPARE(refusal.size(), 1);
        QCOMPARE(refusal[0].text, notice());
        QCOMPARE(refusal[0].title, dialogTitle);
        QVERIFY(stayedOpen);
        QCOMPARE(accepted, thenDesktop);
        if (thenDesktop) {
            QCOMPARE(settings->apiNumber, Desktop);
            QCOMPARE(settings->recordDeviceName(), devices.desktopOutput);
            QCOMPARE(engine->apiNumber, Desktop);
        } else {
            QCOMPARE(snapshot(*settings), before);
        }
    }

    // The dialog the main window opens after a start that found the server at 48000 Hz: the
    // stored JACK devices are chosen, "Confirmar" refuses, and "Cancelar", which such an opening
    // otherwise keeps disabled until a set-up is confirmed, lets the user leave.
    void anInvalidJackSetUpCanBeLeft()
    {
        startServers(48000);
        storeJackFoundInvalid();
        QVector<ModalRecord> refusal;
        bool cancelBefore = true;
        const bool accepted = runDialog([&] {
            QVERIFY(deviceRow(outputTree(), LowLatency, devices.jackOutput)->isSelected());
            cancelBefore = cancelButton()->isEnabled();
            QVERIFY(okButton()->isEnabled());
            refusal = confirm();
            QVERIFY(dialog->isVisible());
            QVERIFY(cancelButton()->isEnabled());
            QTest::mouseClick(cancelButton(), Qt::LeftButton);
        });
        QVERIFY(!accepted);
        QCOMPARE(refusal.size(), 1);
        QCOMPARE(refusal[0].text, notice());
        // Named as the dialog opens: the stored devices' rate list already says it.
        QVERIFY(cancelBefore);
        QVERIFY(settings->audioSettingsInvalid);
        QCOMPARE(settings->sampleRate, 44100);
        QCOMPARE(dialog->sampleRate, 0);
    }

    // The good case: the server at 44100 Hz (jackd -r 44100, PipeWire forced with pw-metadata).
    void aServerAt44100Confirms()
    {
        startServers(44100);
        storeDesktop();
        const bool accepted = runDialog([&] {
            pressJackDevices();
            QCOMPARE(comboItems(rateBox()), QStringList{QStringLiteral("44100 Hz")});
            QVERIFY(rateBox()->isEnabled());
            QCOMPARE(rateBox()->toolTip(), QStringLiteral("Frequência de amostragem do áudio"));
            const QVector<ModalRecord> boxes = confirm();
            QVERIFY2(boxes.isEmpty(), modalTexts(boxes).constData());
        });
        QVERIFY(accepted);
        QCOMPARE(settings->apiNumber, LowLatency);
        QCOMPARE(settings->sampleRate, 44100);
        QCOMPARE(engine->sampleRate, 44100);
        QVERIFY(!settings->audioSettingsInvalid);
    }
};

QTEST_MAIN(AppOptionsJackRateTest)
#include "AppOptionsJackRateTest.moc"
