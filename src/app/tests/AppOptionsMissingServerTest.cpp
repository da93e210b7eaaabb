// The options dialog when an interface, or both, have no devices: PulseAudio never runs in this
// process (clients are pointed at a socket nobody serves), and the JACK server runs until a
// test stops it.

#include "AppOptionsTesting.h"

class AppOptionsMissingServerTest : public QObject, protected OptionsFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(false, true); }
    void cleanup() { tearDown(); }
    void cleanupTestCase() { stopServers(); }

    // An interface without a server says so under its row, and lists no device.
    void interfaceWithoutServerSaysSo()
    {
        storeChoice(LowLatency, jackDevice, jackDevice, 44100);
        runDialog([&] {
            for (QTreeWidget *tree : {inputTree(), outputTree()}) {
                QCOMPARE(tree->topLevelItemCount(), 2);
                QCOMPARE(childNames(interfaceRow(tree, Desktop)), QStringList());
                QCOMPARE(noteTexts(interfaceRow(tree, Desktop)),
                         QStringList({QStringLiteral("Nenhum servidor responde por esta interface")}));
                QCOMPARE(childNames(interfaceRow(tree, LowLatency)), QStringList({jackDevice}));
            }
            shot(QStringLiteral("options-no-server"));
        });
    }

    // With only the low-latency interface present its default device is the choice, and the
    // confirmation stores that interface's number, not the desktop one of the defaults.
    void firstRunOnTheLowLatencyInterfaceOnly()
    {
        firstRun();
        const bool accepted = runDialog([&] {
            QCOMPARE(child<QLineEdit>("audioDeviceInpEdit")->text(), jackDevice);
            QCOMPARE(child<QLineEdit>("audioDeviceOutEdit")->text(), jackDevice);
            QVERIFY(okButton()->isEnabled());
            QVERIFY(!cancelButton()->isEnabled());
            QCOMPARE(comboItems(child<QComboBox>("sampleRateBox")), QStringList({QStringLiteral("44100 Hz")}));
            QVERIFY(confirm().isEmpty());
        });
        QVERIFY(accepted);
        QCOMPARE(settings->apiNumber, LowLatency);
        QCOMPARE(settings->playBackDeviceId, 0);
        QCOMPARE(settings->recordDeviceId, 0);
        QCOMPARE(settings->playBackDeviceChannels, 2);
        QCOMPARE(settings->recordDeviceChannels, 2);
        QCOMPARE(settings->sampleRate, 44100);
        QCOMPARE(engine->apiNumber, LowLatency);
        QVERIFY(!settings->firstExecution);
    }

    void noServerAtAllIsReportedAsSuch()
    {
        jack->stop();
        firstRun();
        ModalAnswerer answerer;
        QVERIFY(!dialog->showOptions(false));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].icon, QMessageBox::Information);
        QCOMPARE(answerer.seen()[0].title, dialogTitle);
        // No server at all is not a machine without devices.
        QCOMPARE(answerer.seen()[0].text,
                 QStringLiteral("Nenhum servidor de áudio responde.\nInicie o servidor de som do ambiente de "
                                "trabalho (PulseAudio ou PipeWire) ou o servidor JACK."));
        QVERIFY(!dialog->isVisible());
        QVERIFY(settings->firstExecution);
        QVERIFY(!dialog->listingPending());
    }
};

QTEST_MAIN(AppOptionsMissingServerTest)
#include "AppOptionsMissingServerTest.moc"
