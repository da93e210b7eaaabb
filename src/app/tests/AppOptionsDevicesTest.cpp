// The options dialog on the desktop interface's own listing, on plain PulseAudio and on a
// private PipeWire session through its PulseAudio server: two headsets of one model both listed,
// told apart, the stored one chosen whatever the server's default; monitors as the server
// describes them, never a new user's input, and one picked by hand works; a server stopped
// (SIGSTOP) while the dialog opens leaves the GUI thread turning, the dialog saying that it
// waits and then that the server does not answer, and "Cancelar" working meanwhile; without
// PipeWire's session manager a choice's failed test says why. The GUI
// thread's turns are counted, never timed.

#include "AppOptionsTesting.h"

#include "AlikeHeadsets.h"
#include "GuiTurns.h"
#include "ProcessFreeze.h"

namespace {

const QString headset = QStringLiteral("Headset");
const QString waitingNote = QStringLiteral("À espera da lista de dispositivos do servidor…");
const QString silentNote = QStringLiteral("O servidor não responde: à espera que volte a responder…");

// How long the server stays stopped: far beyond what the dialog waits before it says so.
constexpr int FreezeMs = 15000;
constexpr int SliceMs = 500;
// Of the fifty ticks of a half second on a quiet machine: a slice with fewer saw the GUI thread
// held up for most of it.
constexpr int FewestTurnsPerSlice = 3;

} // namespace

class AppOptionsDevicesTest : public QObject, protected OptionsFixture
{
    Q_OBJECT

    std::unique_ptr<AlikeHeadsets> server;

    void startServer(bool pipewire)
    {
        server.reset();
        server = std::make_unique<AlikeHeadsets>(pipewire);
        std::string why;
        QVERIFY2(server->start(&why), why.c_str());
    }

    // A confirmed choice: the microphone in, the headset of that server name out.
    void storeHeadset(const QString &serverId)
    {
        settings->resetToDefaults();
        settings->firstExecution = false;
        settings->audioSettingsInvalid = false;
        settings->setApiNumber(Desktop);
        settings->setPlayBackDeviceName(server->inputDescription());
        settings->playBackDeviceServerId = server->inputServerId();
        settings->playBackDeviceChannels = 1;
        settings->setRecordDeviceName(headset);
        settings->recordDeviceServerId = serverId;
        settings->recordDeviceChannels = 2;
        settings->sampleRate = 22050;
        settings->bufferSize = 512;
        settings->nmrBuffers = 3;
    }

    QLineEdit *outputEdit() const { return child<QLineEdit>("audioDeviceOutEdit"); }

private slots:
    void init() { setUp(false, false); }
    void cleanup()
    {
        tearDown();
        server.reset();
    }

    void twoAlikeAreToldApartAndTheStoredOneIsChosen_data()
    {
        QTest::addColumn<bool>("pipewire");
        QTest::newRow("PulseAudio") << false;
        QTest::newRow("PipeWire") << true;
    }

    void twoAlikeAreToldApartAndTheStoredOneIsChosen()
    {
        QFETCH(bool, pipewire);
        startServer(pipewire);
        const QString first = QStringLiteral("Headset (usbA)");
        const QString second = QStringLiteral("Headset (usbB)");
        for (const char *serverDefault : {"usbB", "usbA"}) {
            QVERIFY(server->setDefaultSink(QString::fromLatin1(serverDefault)));
            storeHeadset(QStringLiteral("usbB"));
            runDialog([&] {
                const QStringList outputs = childNames(interfaceRow(outputTree(), Desktop));
                QVERIFY2(outputs.contains(first) && outputs.contains(second), qPrintable(outputs.join(" | ")));
                QVERIFY(!outputs.contains(headset));
                // Their monitors are the server's "Monitor of Headset", told apart alike.
                const QStringList inputs = childNames(interfaceRow(inputTree(), Desktop));
                QVERIFY2(inputs.contains(QStringLiteral("Monitor of Headset (usbA.monitor)"))
                             && inputs.contains(QStringLiteral("Monitor of Headset (usbB.monitor)")),
                         qPrintable(inputs.join(" | ")));
                QCOMPARE(outputTree()->currentItem(), deviceRow(outputTree(), Desktop, second));
                QVERIFY(outputTree()->currentItem()->isSelected());
                QCOMPARE(outputEdit()->text(), second);
                QCOMPARE(dialog->outputServerId, QStringLiteral("usbB"));
                QCOMPARE(child<QLineEdit>("audioDeviceInpEdit")->text(), server->inputDescription());
                shot(QStringLiteral("options-two-headsets-%1").arg(pipewire ? "pipewire" : "pulseaudio"));
            });
        }

        // The other one chosen: it is what the settings and the engine keep.
        storeHeadset(QStringLiteral("usbB"));
        const bool accepted = runDialog([&] {
            pressRow(outputTree(), deviceRow(outputTree(), Desktop, first));
            QCOMPARE(outputEdit()->text(), first);
            QVERIFY(okButton()->isEnabled());
            QVERIFY(confirm().isEmpty());
        });
        QVERIFY(accepted);
        QCOMPARE(settings->recordDeviceName(), headset);
        QCOMPARE(settings->recordDeviceServerId, QStringLiteral("usbA"));
        QCOMPARE(engine->outputDeviceServerId, QStringLiteral("usbA"));
        QCOMPARE(settings->playBackDeviceServerId, server->inputServerId());

        // A file written before the server's names were kept names only the shared description:
        // neither is chosen for the user.
        storeHeadset(QString());
        runDialog([&] {
            QVERIFY(!outputTree()->currentItem() || !outputTree()->currentItem()->isSelected());
            const QString note = QStringLiteral("Headset (há mais de um com este nome: escolha um)");
            QCOMPARE(noteTexts(interfaceRow(outputTree(), Desktop)), QStringList({note}));
            QCOMPARE(outputEdit()->text(), note);
            QVERIFY(!okButton()->isEnabled());
        });
    }

    void monitorsAsTheServerDescribesThem_data()
    {
        QTest::addColumn<bool>("pipewire");
        QTest::newRow("PulseAudio") << false;
        QTest::newRow("PipeWire") << true;
    }

    // A new user's input is never a monitor, even where the server's default source is one;
    // a monitor picked by hand opens.
    void monitorsAsTheServerDescribesThem()
    {
        QFETCH(bool, pipewire);
        startServer(pipewire);
        firstRun();
        const QString monitor = QStringLiteral("Monitor of Headset (usbA.monitor)");
        const bool accepted = runDialog([&] {
            if (inputTree()->currentItem() && inputTree()->currentItem()->isSelected())
                QVERIFY2(!inputTree()->currentItem()->text(0).startsWith(QStringLiteral("Monitor of")),
                         qPrintable(inputTree()->currentItem()->text(0)));
            pressRow(inputTree(), deviceRow(inputTree(), Desktop, monitor));
            pressRow(outputTree(), deviceRow(outputTree(), Desktop, QStringLiteral("Headset (usbB)")));
            QCOMPARE(child<QLineEdit>("audioDeviceInpEdit")->text(), monitor);
            QVERIFY(confirm().isEmpty());
        });
        QVERIFY(accepted);
        QCOMPARE(settings->playBackDeviceName(), QStringLiteral("Monitor of Headset"));
        QCOMPARE(settings->playBackDeviceServerId, QStringLiteral("usbA.monitor"));
        QCOMPARE(settings->recordDeviceServerId, QStringLiteral("usbB"));
    }

    // PipeWire's session manager gone: the devices are still listed, but nothing links a stream
    // to them, so a choice's test fails; the message gives the server's reason.
    void withoutTheSessionManagerTheFailedTestNamesIt()
    {
        startServer(true);
        storeHeadset(QStringLiteral("usbB"));
        QVERIFY(server->stopSessionManager());
        QVector<ModalRecord> boxes;
        const bool accepted = runDialog([&] {
            pressRow(outputTree(), deviceRow(outputTree(), Desktop, QStringLiteral("Headset (usbA)")));
            QVERIFY(okButton()->isEnabled());
            boxes = confirm();
        });
        QVERIFY(!accepted);
        QCOMPARE(boxes.size(), 1);
        const QString failed = QStringLiteral("Não foi possível carregar as novas configurações para o áudio\n"
                                              "O servidor de som \"PulseAudio (on PipeWire ");
        QVERIFY2(boxes[0].text.startsWith(failed), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.contains(QStringLiteral("(wireplumber) não está a correr")), qPrintable(boxes[0].text));
        QCOMPARE(settings->recordDeviceServerId, QStringLiteral("usbB"));
    }

    void stoppedServerLeavesTheWindowTurning_data()
    {
        QTest::addColumn<bool>("pipewire");
        QTest::addColumn<bool>("core");
        QTest::newRow("PulseAudio stopped") << false << false;
        QTest::newRow("pipewire-pulse stopped") << true << false;
        QTest::newRow("PipeWire's daemon stopped") << true << true;
    }

    void stoppedServerLeavesTheWindowTurning()
    {
        QFETCH(bool, pipewire);
        QFETCH(bool, core);
        startServer(pipewire);
        storeHeadset(QStringLiteral("usbB"));
        const qint64 pid = core ? server->pipewireCore() : server->pulseProcess();
        QVERIFY(pid > 0);

        GuiTurns turns;
        QStringList notes;
        bool shownWhileStopped = false;
        bool cancelEnabled = false;
        bool cancelledWhileStopped = false;
        bool listedWhileStopped = false;
        std::int64_t from = 0;
        std::int64_t to = 0;
        bool accepted = true;
        {
            ProcessFreeze stopped(pid, FreezeMs);
            QVERIFY(stopped.isStopped());
            QTimer user;
            user.setInterval(20);
            connect(&user, &QTimer::timeout, this, [&] {
                if (QApplication::activeModalWidget() != dialog.get())
                    return;
                shownWhileStopped = shownWhileStopped || stopped.isStopped();
                for (const QString &n : noteTexts(interfaceRow(outputTree(), Desktop)))
                    if (notes.isEmpty() || notes.last() != n) {
                        notes << n;
                        if (!core)
                            shot(QStringLiteral("options-%1-%2")
                                     .arg(n == silentNote ? "no-answer" : "waiting", pipewire ? "pipewire" : "pulseaudio"));
                    }
                const bool listed = !childNames(interfaceRow(outputTree(), Desktop)).isEmpty();
                listedWhileStopped = listedWhileStopped || (listed && stopped.isStopped());
                // Once the dialog says the server does not answer, or has what it needs from a
                // server that answers for itself, the user leaves.
                if (notes.contains(silentNote) || listed) {
                    user.stop();
                    cancelEnabled = cancelButton()->isEnabled();
                    cancelledWhileStopped = stopped.isStopped();
                    QTest::mouseClick(cancelButton(), Qt::LeftButton);
                    if (dialog->isVisible())
                        QTest::keyClick(dialog.get(), Qt::Key_Escape);
                }
            });
            user.start();
            from = turns.now();
            accepted = dialog->showOptions(false);
            to = turns.now();
        }
        std::printf("GUI turns per %d ms while the server was stopped: %s\n", SliceMs,
                    qPrintable([&] {
                        QStringList counts;
                        for (int n : turns.perSlice(from, to, SliceMs))
                            counts << QString::number(n);
                        return counts.join(QLatin1Char(' '));
                    }()));
        std::printf("the dialog showed %s\n", listedWhileStopped ? "the devices: the server answered for itself"
                                                                 : qPrintable(notes.join(QStringLiteral(", then "))));
        QVERIFY(!accepted);
        QVERIFY(shownWhileStopped);
        QVERIFY(cancelledWhileStopped);
        QVERIFY(cancelEnabled);
        const int fewest = turns.fewestPerSlice(from, to, SliceMs);
        QVERIFY2(fewest >= FewestTurnsPerSlice, qPrintable(QStringLiteral("a slice had %1 turns").arg(fewest)));
        if (!listedWhileStopped) {
            // The server itself was stopped: the dialog said it waits, then that it does not answer.
            QCOMPARE(notes, QStringList({waitingNote, silentNote}));
        }

        // The server going on, the next opening lists its devices.
        runDialog([&] {
            QVERIFY(deviceRow(outputTree(), Desktop, QStringLiteral("Headset (usbB)")));
            QCOMPARE(outputEdit()->text(), QStringLiteral("Headset (usbB)"));
        });
    }
};

QTEST_MAIN(AppOptionsDevicesTest)
#include "AppOptionsDevicesTest.moc"
