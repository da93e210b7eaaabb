// The options dialog against both interfaces at once: a private PulseAudio daemon and a
// private JACK server, started afresh for every test.

#include "AppOptionsTesting.h"
#include "AudioStream.h"

// Every private slot is a Qt Test case run in declaration order. The fixture supplies the dialog,
// settings, engine and main window; each case first stores a choice with storeChoice or starts as
// a new user with firstRun, and then drives the open dialog inside runDialog's callback.
class AppOptionsTest : public QObject, protected OptionsFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and before each data row, so the data-driven
    // cases below get a fresh fixture for every row, not one for the whole table.
    void init() { setUp(true, true); }
    void cleanup() { tearDown(); }
    // Runs once after the last case; per-test teardown leaves the servers to stopServers here.
    void cleanupTestCase() { stopServers(); }

    // Both trees show the same two interface rows, desktop first, with each device under the
    // interface that lists it.
    void listsDevicesUnderTheirInterface()
    {
        storeChoice(Desktop, monitorB, sinkB);
        runDialog([&] {
            for (QTreeWidget *tree : {inputTree(), outputTree()}) {
                QCOMPARE(tree->topLevelItemCount(), 2);
                QCOMPARE(tree->topLevelItem(0)->text(0), AudioInterfaces::displayName(Desktop));
                QCOMPARE(tree->topLevelItem(1)->text(0), AudioInterfaces::displayName(LowLatency));
                // Flags of exactly Qt::ItemIsEnabled make the interface row pressable but not
                // selectable, so it can never become the highlighted device.
                QCOMPARE(tree->topLevelItem(0)->flags(), Qt::ItemIsEnabled);
                // Column 1 holds each device's number in its interface; it stays hidden from the
                // user but is read back below.
                QVERIFY(tree->isColumnHidden(1));
            }
            // Monitors have inputs only, sinks outputs only; the JACK device has both.
            QCOMPARE(childNames(interfaceRow(inputTree(), Desktop)), QStringList({monitorA, monitorB}));
            QCOMPARE(childNames(interfaceRow(outputTree(), Desktop)), QStringList({sinkA, sinkB}));
            QCOMPARE(childNames(interfaceRow(inputTree(), LowLatency)), QStringList({jackDevice}));
            QCOMPARE(childNames(interfaceRow(outputTree(), LowLatency)), QStringList({jackDevice}));
            // The number in the hidden column must be the one the interface gives the device,
            // since that number is what a stored choice refers to.
            QCOMPARE(deviceRow(outputTree(), Desktop, sinkB)->text(1),
                     QString::number(deviceNumber(Desktop, sinkB)));
            QCOMPARE(inputTree()->headerItem()->text(0), QStringLiteral("Dispositivos de gravação"));
            QCOMPARE(outputTree()->headerItem()->text(0), QStringLiteral("Dispositivos de reprodução"));
        });
    }

    // The form's own texts stand until the first opening, which replaces some of them.
    void formTextsReplacedAtOpening()
    {
        // These checks run before any opening, so they read the texts and sizes built into the
        // form; equal minimum and maximum sizes fix the dialog at 631 by 442.
        QCOMPARE(dialog->windowTitle(), dialogTitle);
        QCOMPARE(dialog->minimumSize(), QSize(631, 442));
        QCOMPARE(dialog->maximumSize(), QSize(631, 442));
        QCOMPARE(child<QGroupBox>("audioDeviceBox")->title(), QStringLiteral("  Dispositivos de Áudio   "));
        QCOMPARE(child<QLabel>("inpSelectedDevice")->text(), QStringLiteral("Selecção:"));
        QCOMPARE(child<QCheckBox>("autoStartCheck")->toolTip(), QStringLiteral("Iniciar biofeedback no arranque"));
        QCOMPARE(child<QLabel>("advancedLabel")->palette().color(QPalette::Active, QPalette::WindowText),
                 QColor(0, 70, 213));
        // The buffer sizes come from the form itself, not from any device.
        QCOMPARE(comboItems(child<QComboBox>("bufferSizeBox")), QStringList({"128", "256", "512", "1024"}));
        // The form's title has two trailing spaces and a capital Á, and its label ends in a colon;
        // the opening replaces both, so the checks below differ only in those characters and in
        // the tooltip.
        storeChoice(Desktop, monitorA, sinkB);
        runDialog([&] {
            QCOMPARE(child<QGroupBox>("audioDeviceBox")->title(), QStringLiteral("  Dispositivos de áudio  "));
            QCOMPARE(child<QLabel>("inpSelectedDevice")->text(), QStringLiteral("Selecção"));
            QCOMPARE(child<QCheckBox>("autoStartCheck")->toolTip(), QStringLiteral("Iniciar aplicação no arranque"));
        });
    }

    // Each row runs the test below once. The interface goes in an int column, so Desktop and
    // LowLatency are carried as ints and fetched with QFETCH(int, ...).
    void findsStoredDeviceByInterfaceAndNumber_data()
    {
        QTest::addColumn<int>("api");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("desktop") << Desktop << monitorB << sinkB;
        // JACK's device 0 shares its number with a PulseAudio device: the interface decides.
        QTest::newRow("low-latency") << LowLatency << jackDevice << jackDevice;
    }

    // Opening with a stored choice must highlight that very row, picked by interface and number
    // together, and fill both selection fields from it.
    void findsStoredDeviceByInterfaceAndNumber()
    {
        QFETCH(int, api);
        QFETCH(QString, input);
        QFETCH(QString, output);
        storeChoice(api, input, output, 44100);
        runDialog([&] {
            QCOMPARE(inputTree()->currentItem(), deviceRow(inputTree(), api, input));
            QCOMPARE(outputTree()->currentItem(), deviceRow(outputTree(), api, output));
            QVERIFY(inputTree()->currentItem()->isSelected());
            QCOMPARE(child<QLineEdit>("audioDeviceInpEdit")->text(), input);
            QCOMPARE(child<QLineEdit>("audioDeviceOutEdit")->text(), output);
            QCOMPARE(dialog->inputApi, api);
            QCOMPARE(dialog->outputApi, api);
            // Nothing has changed since the opening, so OK starts disabled; Cancel is enabled
            // because this is not a first run, unlike the first-run cases where it stays disabled.
            QVERIFY(!okButton()->isEnabled());
            QVERIFY(cancelButton()->isEnabled());
        });
    }

    // A new user gets the server's default output; its default source is the monitor of that
    // sink (a null sink's daemon has no other), which is never preselected: a monitor as the
    // input plays the program's own output back into it. Picking the monitor by hand works.
    void firstRunTakesTheServersDefaultsButNeverAMonitor()
    {
        // firstRun leaves the settings as a new user has them, with no stored device and Cancel
        // unavailable.
        firstRun();
        // The callback's checks run while the dialog is shown; runDialog then returns whether the
        // dialog was accepted.
        bool accepted = runDialog([&] {
            QVERIFY2(!inputTree()->currentItem() || !inputTree()->currentItem()->isSelected(),
                     qPrintable(inputTree()->currentItem()->text(0)));
            QCOMPARE(child<QLineEdit>("audioDeviceOutEdit")->text(), sinkA);
            QCOMPARE(outputTree()->currentItem(), deviceRow(outputTree(), Desktop, sinkA));
            // With no input chosen OK stays disabled, and on a first run Cancel does too, so the
            // user must pick a device before leaving.
            QVERIFY(!okButton()->isEnabled());
            QVERIFY(!cancelButton()->isEnabled());
            pressRow(inputTree(), deviceRow(inputTree(), Desktop, monitorA));
            QCOMPARE(child<QLineEdit>("audioDeviceInpEdit")->text(), monitorA);
            QVERIFY(okButton()->isEnabled());
            // confirm returns the message boxes shown while confirming; an empty list means the
            // choice was taken without any warning.
            const QVector<ModalRecord> boxes = confirm();
            QVERIFY(boxes.isEmpty());
        });
        QVERIFY(accepted);
        QCOMPARE(settings->apiNumber, Desktop);
        // The playBack fields hold the input device and the record fields the output one, as the
        // engine checks below show: inputDeviceId is compared with playBackDeviceId.
        QCOMPARE(settings->playBackDeviceName(), monitorA);
        QCOMPARE(settings->playBackDeviceServerId, QStringLiteral("kalvoro_sink_a.monitor"));
        QCOMPARE(settings->playBackDeviceId, deviceNumber(Desktop, monitorA));
        QCOMPARE(settings->recordDeviceName(), sinkA);
        QCOMPARE(settings->recordDeviceServerId, QStringLiteral("kalvoro_sink_a"));
        QCOMPARE(settings->recordDeviceId, deviceNumber(Desktop, sinkA));
        QCOMPARE(settings->recordDeviceChannels, 2);
        // 22050 Hz is the lowest rate listed for the desktop devices, the same rate the "below
        // all" row ends on.
        QCOMPARE(settings->sampleRate, 22050);
        QVERIFY(!settings->firstExecution);
        // A confirmed choice clears the invalid flag that a start which could not find its devices
        // would set.
        QVERIFY(!settings->audioSettingsInvalid);
        QCOMPARE(engine->apiNumber, Desktop);
        QCOMPARE(engine->inputDeviceId, settings->playBackDeviceId);
        QCOMPARE(engine->outputDeviceId, settings->recordDeviceId);
        QCOMPARE(engine->inputDeviceServerId, settings->playBackDeviceServerId);
        QCOMPARE(engine->outputDeviceServerId, settings->recordDeviceServerId);
        QCOMPARE(engine->sampleRate, 22050);
    }

    // The confirmed fields must come back unchanged from a save and a load into a fresh
    // AppSettings, and the reloaded copy must no longer count as a first run.
    void choiceSurvivesARestart()
    {
        firstRun();
        QVERIFY(runDialog([&] {
            pressRow(inputTree(), deviceRow(inputTree(), Desktop, monitorB));
            // The boxes confirm returns are ignored here; the surrounding QVERIFY on runDialog's
            // result is what demands acceptance.
            confirm();
        }));
        // snapshot copies the stored fields so they can be compared after the reload.
        const Stored confirmed = snapshot(*settings);
        QVERIFY(settings->save());

        AppSettings reloaded;
        QVERIFY(reloaded.load());
        QVERIFY(!reloaded.firstExecution);
        QVERIFY(snapshot(reloaded) == confirmed);
    }

    // previousRate is the stored rate and chosen the one the dialog picks from what it lists. For
    // 40000 it takes 32000, the highest listed rate not above it, although 44100 lies nearer; for
    // 8000, below all, it takes the lowest, 22050; an exact match stays.
    void ratesCommonToBothDevices_data()
    {
        QTest::addColumn<int>("api");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("previousRate");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("chosen");
        const QStringList desktopRates = {QStringLiteral("22050 Hz"), QStringLiteral("32000 Hz"),
                                          QStringLiteral("44100 Hz")};
        // The null sinks offer 8000 to 192000 Hz without 11025: the dialog keeps its own four.
        QTest::newRow("between two rates") << Desktop << monitorA << sinkB << 40000 << desktopRates << 32000;
        QTest::newRow("exact") << Desktop << monitorA << sinkB << 44100 << desktopRates << 44100;
        QTest::newRow("below all") << Desktop << monitorA << sinkB << 8000 << desktopRates << 22050;
        // The low-latency device lists only 44100, so a stored 22050 moves up to it.
        QTest::newRow("low-latency only 44100")
            << LowLatency << jackDevice << jackDevice << 22050 << QStringList({QStringLiteral("44100 Hz")}) << 44100;
    }

    void ratesCommonToBothDevices()
    {
        QFETCH(int, api);
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(int, previousRate);
        QFETCH(QStringList, listed);
        QFETCH(int, chosen);
        storeChoice(api, input, output, previousRate);
        runDialog([&] {
            QComboBox *rates = child<QComboBox>("sampleRateBox");
            QCOMPARE(comboItems(rates), listed);
            // The item's data holds the rate as an int, while its text carries the " Hz" suffix
            // compared above.
            QCOMPARE(rates->currentData().toInt(), chosen);
            QCOMPARE(dialog->sampleRate, chosen);
        });
    }

    // The rule follows the input side: a JACK input with a PulseAudio output offers 44100 only.
    void rateRuleFollowsTheInputInterface()
    {
        // Starting from a desktop pair at 22050, pressing the JACK input alone cuts the list to
        // 44100; the choice has changed, so OK becomes enabled.
        storeChoice(Desktop, monitorA, sinkB, 22050);
        runDialog([&] {
            pressRow(inputTree(), deviceRow(inputTree(), LowLatency, jackDevice));
            QCOMPARE(comboItems(child<QComboBox>("sampleRateBox")), QStringList({QStringLiteral("44100 Hz")}));
            QCOMPARE(dialog->sampleRate, 44100);
            QVERIFY(okButton()->isEnabled());
        });
    }

    // Pressing a device fills the information tree: row 0 holds the name, 1 the channels, 2 the
    // formats and 3 the rates, each with its values as children.
    void pressingAnInterfaceRowShowsNothing()
    {
        storeChoice(Desktop, monitorA, sinkB);
        runDialog([&] {
            QTreeWidget *info = child<QTreeWidget>("audioDeviceNfoList");
            pressRow(outputTree(), deviceRow(outputTree(), Desktop, sinkA));
            QVERIFY(okButton()->isEnabled());
            QCOMPARE(info->topLevelItem(0)->child(0)->text(0), sinkA);
            // The doubled backslash in the literal is a C++ escape, so the label holds one
            // backslash between the two words.
            QCOMPARE(info->topLevelItem(1)->text(0), QStringLiteral("Número de canais de entrada\\saída:"));
            QCOMPARE(info->topLevelItem(1)->child(1)->text(0), QStringLiteral("Saída: 2"));
            // The lists read as sentences: no separator after their last entry.
            const QString formats = info->topLevelItem(2)->child(0)->text(0);
            // The formats must include 32-bit float and end on a word, with neither a comma nor a
            // space after it.
            QVERIFY2(formats.contains(QStringLiteral("32-bit float")) && !formats.endsWith(QLatin1Char(' '))
                         && !formats.endsWith(QLatin1Char(',')),
                     qPrintable(formats));
            QCOMPARE(info->topLevelItem(3)->text(0), QStringLiteral("Frequências de amostragem (nativas):"));
            const QString rates = info->topLevelItem(3)->child(0)->text(0);
            // A comma and a space follow every rate but the last, which ends in "000Hz".
            QVERIFY2(rates.contains(QStringLiteral("22050Hz, ")) && rates.endsWith(QStringLiteral("000Hz")),
                     qPrintable(rates));
            // The interface row is not a device: pressing it empties the information tree and
            // disables OK again.
            pressRow(outputTree(), interfaceRow(outputTree(), Desktop));
            QCOMPARE(info->topLevelItemCount(), 0);
            QVERIFY(!okButton()->isEnabled());
        });
    }

    // Sizes 512 and 1024 each cap the buffer count; in both cases the largest listed count times
    // the size is 4096.
    void bufferCountsLimitedByTheBufferSize()
    {
        storeChoice(Desktop, monitorA, sinkB, 22050, 512, 6);
        runDialog([&] {
            QComboBox *sizes = child<QComboBox>("bufferSizeBox");
            QComboBox *counts = child<QComboBox>("nmrBuffersBox");
            QCOMPARE(counts->currentText(), QStringLiteral("6"));
            sizes->setCurrentIndex(sizes->findText(QStringLiteral("1024")));
            // At 1024 only counts 2 to 4 are offered, so the stored 6 drops to 4 in the combo and
            // in the dialog's field.
            QCOMPARE(comboItems(counts), QStringList({"2", "3", "4"}));
            QCOMPARE(counts->currentText(), QStringLiteral("4"));
            QCOMPARE(dialog->numberOfBuffers, 4);
            sizes->setCurrentIndex(sizes->findText(QStringLiteral("512")));
            QCOMPARE(comboItems(counts), QStringList({"2", "3", "4", "5", "6", "7", "8"}));
            // Going back to 512 offers up to 8 again, but the count stays at the 4 it was clamped
            // to rather than returning to 6.
            QCOMPARE(counts->currentText(), QStringLiteral("4"));
            QVERIFY(confirm().isEmpty());
        });
        QCOMPARE(settings->bufferSize, 512);
        QCOMPARE(settings->nmrBuffers, 4);
        QCOMPARE(engine->numberOfBuffers, 4);
    }

    // A size tried and abandoned in one opening must not change the stored count in the next.
    void cancelledBufferSizeKeepsTheStoredCount()
    {
        // The stored pair, 512 with 6 buffers, is what the second opening must show again.
        storeChoice(Desktop, monitorA, sinkB, 22050, 512, 6);
        runDialog([&] {
            QComboBox *sizes = child<QComboBox>("bufferSizeBox");
            sizes->setCurrentIndex(sizes->findText(QStringLiteral("1024")));
            // Cancel closes the dialog from inside the callback; the size tried before it must
            // leave nothing behind.
            QTest::mouseClick(cancelButton(), Qt::LeftButton);
        });
        // A second opening in the same test shows what is stored now, not what the previous
        // opening had on screen.
        runDialog([&] {
            QCOMPARE(child<QComboBox>("bufferSizeBox")->currentText(), QStringLiteral("512"));
            QCOMPARE(child<QComboBox>("nmrBuffersBox")->currentText(), QStringLiteral("6"));
            QCOMPARE(dialog->numberOfBuffers, 6);
        });
    }

    // Pressing the JACK device as the input also makes it the output, since it both records and
    // plays.
    void duplexInputMakesTheOutputTheSameDevice()
    {
        storeChoice(Desktop, monitorA, sinkB);
        const bool accepted = runDialog([&] {
            pressRow(inputTree(), deviceRow(inputTree(), LowLatency, jackDevice));
            QVERIFY(confirm().isEmpty());
        });
        QVERIFY(accepted);
        QCOMPARE(settings->apiNumber, LowLatency);
        QCOMPARE(settings->playBackDeviceName(), jackDevice);
        QCOMPARE(settings->recordDeviceName(), jackDevice);
        // 0 is the JACK device's number; the stored interface, LowLatency, keeps it apart from any
        // desktop device with the same number.
        QCOMPARE(settings->recordDeviceId, 0);
        QCOMPARE(settings->playBackDeviceChannels, 2);
        QCOMPARE(settings->recordDeviceChannels, 2);
        QCOMPARE(settings->sampleRate, 44100);
        QCOMPARE(engine->apiNumber, LowLatency);
        QCOMPARE(engine->outputDeviceId, 0);
    }

    void devicesOfTwoInterfacesWithoutDuplexAreRefused()
    {
        // A JACK server without capture ports: its device plays only, and is not duplex.
        replaceJack({QStringLiteral("-C"), QStringLiteral("0")});
        // replaceJack has restarted the server with the given arguments; the test needs it to be
        // running.
        QVERIFY(jack);
        storeChoice(Desktop, monitorA, sinkB);
        const Stored before = snapshot(*settings);
        QVector<ModalRecord> boxes;
        const bool accepted = runDialog([&] {
            // A device without capture ports gets no row in the input tree.
            QVERIFY(!deviceRow(inputTree(), LowLatency, jackDevice));
            pressRow(outputTree(), deviceRow(outputTree(), LowLatency, jackDevice));
            // The checkbox is changed before confirming so the check at the end can show it was
            // stored despite the refusal.
            child<QCheckBox>("autoStartCheck")->click();
            boxes = confirm();
        });
        QVERIFY(!accepted);
        // modalTexts turns the boxes seen into the message printed if the count is wrong.
        QVERIFY2(boxes.size() == 1, modalTexts(boxes).constData());
        QCOMPARE(boxes[0].icon, QMessageBox::Information);
        QCOMPARE(boxes[0].title, dialogTitle);
        QCOMPARE(boxes[0].text, QStringLiteral("Dispositivos que não suportem o modo \"full duplex\" têm de "
                                               "pertencer à mesma API áudio\n(Ex. Direct Sound)"));
        // The box belongs to the options dialog, not to the main window as in the refusal while
        // running.
        QCOMPARE(boxes[0].parent.data(), static_cast<QWidget *>(dialog.get()));
        QVERIFY(snapshot(*settings) == before);
        // The refused confirmation leaves the device fields as they were and still closes the
        // dialog.
        QVERIFY(!dialog->isVisible());
        // The behaviour switches are stored even by a failed confirmation.
        QVERIFY(settings->autoStart);
    }

    // The engine's file mode asks before it moves to an interface that cannot play the file's
    // rate; declining keeps the dialog open with nothing written.
    void fileCheckAsksBeforeTheLowLatencyInterface()
    {
        // Both devices stored are desktop ones; the JACK device, chosen below, lists only 44100.
        storeChoice(Desktop, monitorA, sinkB);
        // Giving the engine a rate of 22050 makes the move to the JACK device one that cannot play
        // it, which is what raises the question.
        engine->sampleRate = 22050;
        const Stored before = snapshot(*settings);
        // The buttons are matched by their exact text, padding included, so these strings must
        // equal the box's labels.
        const QString yes = QStringLiteral("                Sim                ");
        const QString no = QStringLiteral("Não, especificar um novo dispositivo");
        QVector<ModalRecord> declined;
        QVector<ModalRecord> accepted;
        const bool result = runDialog(
            [&] {
                pressRow(inputTree(), deviceRow(inputTree(), LowLatency, jackDevice));
                {
                    // The block closes this answerer before the second one is made, keeping the
                    // boxes from the two clicks apart.
                    ModalAnswerer answerer({no});
                    QTest::mouseClick(okButton(), Qt::LeftButton);
                    declined = answerer.seen();
                }
                // After declining, the dialog stays open and no stored field has changed.
                QVERIFY(dialog->isVisible());
                QVERIFY(snapshot(*settings) == before);
                ModalAnswerer answerer({yes});
                QTest::mouseClick(okButton(), Qt::LeftButton);
                accepted = answerer.seen();
            },
            true);
        QVERIFY2(declined.size() == 1, modalTexts(declined).constData());
        QCOMPARE(declined[0].icon, QMessageBox::NoIcon);
        QCOMPARE(declined[0].title, dialogTitle);
        QCOMPARE(declined[0].text, QStringLiteral("O dispositivo de áudio especificado não suporta a reprodução do "
                                                  "ficheiro actual.\nDeseja prosseguir?"));
        QCOMPARE(declined[0].buttons, QStringList({yes, no}));
        QCOMPARE(accepted.size(), 1);
        // The second click, answered yes, completes the confirmation and moves the stored
        // interface to low latency.
        QVERIFY(result);
        QCOMPARE(settings->apiNumber, LowLatency);
    }

    void failedTestOpenWritesNothing()
    {
        storeChoice(Desktop, monitorA, sinkB);
        const Stored before = snapshot(*settings);
        // 77 is not a number any listed device has, so finding it again afterwards shows the
        // engine's device fields were left alone.
        engine->outputDeviceId = 77;
        QVector<ModalRecord> boxes;
        const bool accepted = runDialog([&] {
            pressRow(outputTree(), deviceRow(outputTree(), Desktop, sinkA));
            // The device goes away between the choice and the confirmation.
            pulse->stop();
            boxes = confirm();
        });
        QVERIFY(!accepted);
        QVERIFY2(boxes.size() == 1, modalTexts(boxes).constData());
        QCOMPARE(boxes[0].icon, QMessageBox::Information);
        QCOMPARE(boxes[0].title, dialogTitle);
        QCOMPARE(boxes[0].text, QStringLiteral("Não foi possível carregar as novas configurações para o áudio"));
        QVERIFY(snapshot(*settings) == before);
        QCOMPARE(engine->outputDeviceId, 77);
        // After the failed open no stream is left in the engine.
        QVERIFY(!engine->audio);
    }

    // The settings file accepts at most two channels a device; storing a device's full count
    // would make the next start throw the whole configuration away.
    void devicesWithMoreChannelsStoreTwo()
    {
        // replacePulse restarts the desktop server with its devices at 4 channels.
        replacePulse(4);
        storeChoice(Desktop, monitorA, sinkA);
        const bool accepted = runDialog([&] {
            pressRow(inputTree(), deviceRow(inputTree(), Desktop, monitorB));
            // The dialog itself keeps the device's full count of 4; only the stored values are cut
            // to 2.
            QCOMPARE(dialog->inputChannels, 4);
            pressRow(outputTree(), deviceRow(outputTree(), Desktop, sinkB));
            QCOMPARE(dialog->outputChannels, 4);
            QVERIFY(confirm().isEmpty());
        });
        QVERIFY(accepted);
        QCOMPARE(settings->playBackDeviceChannels, 2);
        QCOMPARE(settings->recordDeviceChannels, 2);
        QCOMPARE(engine->inputChannels, 2);
        QVERIFY(settings->save());
        AppSettings reloaded;
        QVERIFY(reloaded.load());
        // The reload succeeding, and still naming the chosen output, shows the two-channel values
        // were accepted by the file.
        QCOMPARE(reloaded.recordDeviceName(), sinkB);
    }

    // A stored device the interface no longer lists (unplugged, or a file edited by hand) is
    // shown as missing, where the row highlighted and "Selecção:" agree; nothing else is chosen
    // in its place, no rate is listed and nothing can be confirmed; nothing is lost. Its old
    // number, which another device has now, chooses nothing either.
    void missingStoredDeviceIsShownAndNothingTakesItsPlace()
    {
        // The output stored here is replaced below by a name and server id that the interface does
        // not list.
        storeChoice(Desktop, monitorA, sinkB, 22050);
        settings->setRecordDeviceName(QStringLiteral("USB Headset"));
        settings->recordDeviceServerId = QStringLiteral("alsa_output.usb-headset");
        // The stored number is now sinkA's, so finding sinkA highlighted would mean the number had
        // chosen in place of the name.
        settings->recordDeviceId = deviceNumber(Desktop, sinkA);
        settings->audioSettingsInvalid = true; // as a start that did not find it leaves it
        const Stored before = snapshot(*settings);
        const bool accepted = runDialog([&] {
            QCOMPARE(inputTree()->currentItem(), deviceRow(inputTree(), Desktop, monitorA));
            QCOMPARE(child<QLineEdit>("audioDeviceInpEdit")->text(), monitorA);
            QVERIFY(!outputTree()->currentItem() || !outputTree()->currentItem()->isSelected());
            const QString missing = QStringLiteral("USB Headset (não disponível)");
            QCOMPARE(noteTexts(interfaceRow(outputTree(), Desktop)), QStringList({missing}));
            QCOMPARE(child<QLineEdit>("audioDeviceOutEdit")->text(), missing);
            QCOMPARE(childNames(interfaceRow(outputTree(), Desktop)), QStringList({sinkA, sinkB}));
            // With the output missing no rate can be common to both devices, so the rate combo is
            // empty.
            QCOMPARE(child<QComboBox>("sampleRateBox")->count(), 0);
            QVERIFY(!okButton()->isEnabled());
            shot(QStringLiteral("options-missing-device"));
            // Pressing the missing row chooses nothing.
            pressRow(outputTree(), interfaceRow(outputTree(), Desktop)->child(2));
            QVERIFY(!okButton()->isEnabled());
            QCOMPARE(child<QLineEdit>("audioDeviceOutEdit")->text(), missing);
            // The user chooses: then the row and the selection agree, and it can be confirmed.
            pressRow(outputTree(), deviceRow(outputTree(), Desktop, sinkB));
            QCOMPARE(outputTree()->currentItem(), deviceRow(outputTree(), Desktop, sinkB));
            QCOMPARE(child<QLineEdit>("audioDeviceOutEdit")->text(), sinkB);
            QVERIFY(okButton()->isEnabled());
        });
        // OK is enabled at the end but never pressed, so the dialog is not accepted and the stored
        // choice, with its invalid flag, stays as it was.
        QVERIFY(!accepted);
        QVERIFY(snapshot(*settings) == before);
        QCOMPARE(settings->recordDeviceServerId, QStringLiteral("alsa_output.usb-headset"));
    }

    void refusedWhileTheEngineRuns()
    {
        storeChoice(Desktop, monitorA, sinkB);
        // A stream of the low-latency interface with a Running state is what makes the engine
        // count as processing.
        engine->audio = AudioInterfaces::createStream(LowLatency);
        AudioStream *stream = engine->audio;
        engine->state = AudioOperations::Running;
        ModalAnswerer answerer;
        // The dialog refuses to open; its single box is parented to the main window and carries
        // the application's title, not the dialog's.
        QVERIFY(!dialog->showOptions(false));
        QCOMPARE(answerer.seen().size(), 1);
        const ModalRecord &box = answerer.seen()[0];
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Kalvoro"));
        QCOMPARE(box.text, QStringLiteral("Não é possível modificar opções durante o processamento"));
        QCOMPARE(box.parent.data(), window.get());
        // The refusal leaves the engine's stream pointer as it was.
        QCOMPARE(engine->audio, stream);
        QVERIFY(!dialog->listingPending());
        // The engine goes back to Stopped before the fixture's teardown runs.
        engine->state = AudioOperations::Stopped;
    }

    // Cancel still keeps the state of the advanced panel, while the device and the start switch
    // revert.
    void cancelStoresOnlyTheAdvancedPanel()
    {
        storeChoice(Desktop, monitorA, sinkB);
        settings->advnVis = false;
        settings->autoStart = false;
        const Stored before = snapshot(*settings);
        const bool accepted = runDialog([&] {
            QVERIFY(!child<QWidget>("advancedGroupBox")->isVisible());
            // The toggle shows the advanced group; that visibility is the one thing Cancel stores.
            QTest::mouseClick(dialog->advancedToggle, Qt::LeftButton);
            QVERIFY(child<QWidget>("advancedGroupBox")->isVisible());
            pressRow(outputTree(), deviceRow(outputTree(), LowLatency, jackDevice));
            child<QCheckBox>("autoStartCheck")->click();
            QTest::mouseClick(cancelButton(), Qt::LeftButton);
        });
        QVERIFY(!accepted);
        // advnVis is now true though the dialog was cancelled, while the autoStart click was
        // dropped.
        QVERIFY(settings->advnVis);
        QVERIFY(!settings->autoStart);
        QVERIFY(snapshot(*settings) == before);
    }

    // Escape, unlike the Cancel button, keeps even the advanced panel's state.
    void escapeStoresNothing()
    {
        storeChoice(Desktop, monitorA, sinkB);
        settings->advnVis = false;
        const bool accepted = runDialog([&] {
            QTest::mouseClick(dialog->advancedToggle, Qt::LeftButton);
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        });
        QVERIFY(!accepted);
        QVERIFY(!settings->advnVis);
    }

};

QTEST_MAIN(AppOptionsTest)
#include "AppOptionsTest.moc"
