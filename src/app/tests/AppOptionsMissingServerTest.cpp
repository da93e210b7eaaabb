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

    void interfaceWithoutDevicesHasNoRow()
    {
        storeChoice(LowLatency, jackDevice, jackDevice, 44100);
        runDialog([&] {
            for (QTreeWidget *tree : {inputTree(), outputTree()}) {
                QCOMPARE(tree->topLevelItemCount(), 1);
                QCOMPARE(tree->topLevelItem(0)->text(0), AudioInterfaces::displayName(LowLatency));
                QCOMPARE(childNames(tree->topLevelItem(0)), QStringList({jackDevice}));
            }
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

    void noDeviceAtAllIsReported()
    {
        jack->stop();
        firstRun();
        ModalAnswerer answerer;
        QVERIFY(!dialog->showOptions(false));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].icon, QMessageBox::Information);
        QCOMPARE(answerer.seen()[0].title, dialogTitle);
        QCOMPARE(answerer.seen()[0].text, QStringLiteral("Não existem dispositivos de áudio válidos instalados"));
        QVERIFY(!dialog->isVisible());
        QVERIFY(settings->firstExecution);
        QVERIFY(!dialog->dsAudio && !dialog->asioAudio);
    }
};

QTEST_MAIN(AppOptionsMissingServerTest)
#include "AppOptionsMissingServerTest.moc"
