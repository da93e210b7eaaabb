// The desktop interface's devices by the names the settings keep, on a private PulseAudio
// daemon with two null sinks, "In" (the program records its monitor) and "Out" (it plays
// there): devices renumbered across a restart of the daemon are opened where they are now, a
// device that is not listed fails the start with its name, and one that leaves under a running
// stream ends it with its name, the stream never moving to the other device. Where the
// program's streams sit is what the daemon itself says (pactl). A player keeps "In" sounding,
// as a microphone would be.

#include "CountingFeed.h"
#include "TestWaits.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "EffectChain.h"
#include "PlotFeed.h"
#include "AlikeHeadsets.h"
#include "PulseClients.h"
#include "PulseServer.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

const QString InputName = QStringLiteral("Monitor of In");
const QString OutputName = QStringLiteral("Out");

// The engine as the main window sets it up from the settings: the devices' names and the
// numbers they had when they were chosen.
class EnginePulseDevices : public ::testing::Test
{
protected:
    void makeEngine(int inputId, int outputId)
    {
        chain.sampleRate = 22050;
        chain.bufferSize = 512;
        chain.configure(EffectChain::FrequencyDomain);
        chain.setPitch(0);
        engine = std::make_unique<AudioOperations>();
        engine->effectChain = &chain;
        engine->plots = &feed;
        engine->apiNumber = AudioInterfaces::Desktop;
        engine->inputDeviceName = InputName;
        engine->inputDeviceId = inputId;
        engine->outputDeviceName = OutputName;
        engine->outputDeviceId = outputId;
        engine->inputChannels = 1;
        engine->outputChannels = 2;
        engine->sampleRate = 22050;
        engine->bufferSize = 512;
        engine->numberOfBuffers = 3;
        engine->targetGain = 0.5f;
        QObject::connect(engine.get(), &AudioOperations::audioStop, engine.get(), [this] { stops.fetch_add(1); });
        QObject::connect(engine.get(), &AudioOperations::throwErrorSignal, engine.get(), [this] { errors.fetch_add(1); });
        QObject::connect(engine.get(), &AudioOperations::deviceNumbersChanged, engine.get(), [this] { renumbered.fetch_add(1); });
    }

    void TearDown() override { engine.reset(); }

    bool runsCallbacks(int count = 20)
    {
        const int from = feed.calls.load();
        return waitFor([&] { return feed.calls.load() >= from + count; }, 30000);
    }

    EffectChain chain;
    CountingFeed feed;
    std::unique_ptr<AudioOperations> engine;
    std::atomic<int> stops{0};
    std::atomic<int> errors{0};
    std::atomic<int> renumbered{0};
};

// The daemon's list is numbered afresh at every start, the default sink's monitor first: with
// the sinks loaded in the other order, the numbers the settings kept name the program's own
// output as its input, and its input's sink as its output.
TEST_F(EnginePulseDevices, RenumberedDevicesAreOpenedByNameAtTheirNewNumbers)
{
    int inputId = -1;
    int outputId = -1;
    {
        PulseServer first(QStringLiteral("In"), QStringLiteral("Out"));
        ASSERT_TRUE(first.start()) << first.log().constData();
        inputId = pulseDevice(InputName.toStdString());
        outputId = pulseDevice(OutputName.toStdString());
    }
    PulseServer server(QStringLiteral("Out"), QStringLiteral("In"));
    ASSERT_TRUE(server.start()) << server.log().constData();
    const int inputNow = pulseDevice(InputName.toStdString());
    const int outputNow = pulseDevice(OutputName.toStdString());
    ASSERT_GE(inputId, 0);
    ASSERT_GE(outputId, 0);
    ASSERT_NE(inputNow, inputId) << "the restart did not renumber the input";
    ASSERT_NE(outputNow, outputId) << "the restart did not renumber the output";
    ASSERT_EQ(pulseDevice("Monitor of Out"), inputId) << "the input's old number names another device now";
    PulseClients::SilencePlayer room;
    ASSERT_TRUE(room.start(server, QStringLiteral("kalvoro_sink_b")));

    makeEngine(inputId, outputId);
    ASSERT_TRUE(engine->startProcessing()) << engine->streamErrorText.toStdString();
    ASSERT_TRUE(runsCallbacks());
    // "In" is the second sink now, "Out" the first.
    const std::vector<PulseClients::Stream> streams = PulseClients::streamsOf(server, ::getpid());
    ASSERT_EQ(streams.size(), 2u) << PulseClients::describe(streams).toStdString();
    for (const PulseClients::Stream &s : streams)
        EXPECT_EQ(s.device, s.playback ? QStringLiteral("kalvoro_sink_a") : QStringLiteral("kalvoro_sink_b.monitor"))
            << PulseClients::describe(streams).toStdString();
    EXPECT_EQ(renumbered.load(), 1);
    EXPECT_EQ(engine->inputDeviceId, inputNow);
    EXPECT_EQ(engine->outputDeviceId, outputNow);
    EXPECT_EQ(errors.load(), 0);

    // The next start finds them where they were stored: nothing to report.
    engine->state = AudioOperations::Stopped;
    ASSERT_TRUE(waitFor([&] { return stops.load() == 1 && engine->audio == nullptr; }));
    ASSERT_TRUE(engine->startProcessing()) << engine->streamErrorText.toStdString();
    ASSERT_TRUE(runsCallbacks()) << "errors " << errors.load() << ", stops " << stops.load() << ": "
                                 << engine->streamErrorText.toStdString();
    EXPECT_EQ(renumbered.load(), 1);
}

struct Missing
{
    const char *what;
    QString inputName;
    QString outputName;
    QString expected;
};

// A device unplugged since the settings were saved: its number still names a device (another
// one), its name none.
TEST_F(EnginePulseDevices, DeviceNotListedFailsTheStartNamingIt)
{
    PulseServer server(QStringLiteral("In"), QStringLiteral("Out"));
    ASSERT_TRUE(server.start()) << server.log().constData();
    const int inputId = pulseDevice(InputName.toStdString());
    const int outputId = pulseDevice(OutputName.toStdString());
    ASSERT_TRUE(inputId >= 0 && outputId >= 0);
    const Missing cases[] = {
        {"input", QStringLiteral("Monitor of USB Headset"), OutputName, QStringLiteral("Monitor of USB Headset")},
        {"output", InputName, QStringLiteral("USB Headset"), QStringLiteral("USB Headset")},
    };
    for (const Missing &c : cases) {
        makeEngine(inputId, outputId);
        stops = 0;
        errors = 0;
        engine->inputDeviceName = c.inputName;
        engine->outputDeviceName = c.outputName;
        EXPECT_FALSE(engine->startProcessing()) << c.what;
        EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError) << c.what;
        EXPECT_EQ(engine->missingDevice, c.expected) << c.what;
        EXPECT_EQ(errors.load(), 1) << c.what;
        EXPECT_EQ(engine->state.load(), AudioOperations::Stopped) << c.what;
        EXPECT_EQ(engine->audio, nullptr) << c.what;
        EXPECT_EQ(engine->streamLock->available(), 1) << c.what;
        ASSERT_TRUE(waitFor([&] { return stops.load() == 1; })) << c.what;
        const std::vector<PulseClients::Stream> streams = PulseClients::streamsOf(server, ::getpid());
        EXPECT_TRUE(streams.empty()) << c.what << ": " << PulseClients::describe(streams).toStdString();
        // The device test of the options dialog and of the start-up says the same.
        EXPECT_FALSE(engine->probeDevices(outputId, 2, inputId, 1, 22050, 512, 3, AudioInterfaces::Desktop,
                                          c.outputName, c.inputName))
            << c.what;
    }
}

struct Leaving
{
    const char *what;
    QString sink;     // the sink whose module goes
    QString expected; // the device named
};

// A device unplugged under running feedback. The daemon would move a stream whose device left
// to another one, the default: here the input's sink, a loop of the program's own output into
// its input, or the output's monitor, the program's own output as its input.
TEST_F(EnginePulseDevices, DeviceThatLeavesEndsTheStreamNamingItAndNothingMoves)
{
    const Leaving cases[] = {
        {"the output", QStringLiteral("kalvoro_sink_b"), OutputName},
        {"the input", QStringLiteral("kalvoro_sink_a"), InputName},
    };
    for (const Leaving &c : cases) {
        PulseServer server(QStringLiteral("In"), QStringLiteral("Out"));
        ASSERT_TRUE(server.start()) << server.log().constData();
        PulseClients::SilencePlayer room;
        ASSERT_TRUE(room.start(server, QStringLiteral("kalvoro_sink_a"))) << c.what;
        makeEngine(pulseDevice(InputName.toStdString()), pulseDevice(OutputName.toStdString()));
        stops = 0;
        errors = 0;
        ASSERT_TRUE(engine->startProcessing()) << c.what << ": " << engine->streamErrorText.toStdString();
        ASSERT_TRUE(runsCallbacks()) << c.what;
        ASSERT_EQ(PulseClients::streamsOf(server, ::getpid()).size(), 2u) << c.what;

        ASSERT_TRUE(PulseClients::unloadSink(server, c.sink)) << c.what;
        // Until a while after the report, every look at the daemon finds the program's streams
        // on the devices it opened, or gone.
        int looks = 0;
        int moved = 0;
        QString where;
        const auto look = [&] {
            const std::vector<PulseClients::Stream> streams = PulseClients::streamsOf(server, ::getpid());
            ++looks;
            for (const PulseClients::Stream &s : streams)
                if (s.device != (s.playback ? QStringLiteral("kalvoro_sink_b") : QStringLiteral("kalvoro_sink_a.monitor"))) {
                    ++moved;
                    where = PulseClients::describe(streams);
                }
        };
        const bool reported = waitFor([&] {
            look();
            return errors.load() >= 1;
        });
        for (int i = 0; i < 10; ++i) {
            look();
            waitFor([] { return false; }, 100);
        }
        std::printf("%s left: %d looks at the daemon, %d found a stream moved\n", c.what, looks, moved);
        EXPECT_EQ(moved, 0) << c.what << ": " << where.toStdString();
        EXPECT_TRUE(reported) << c.what << " left and nothing was reported";
        EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError) << c.what;
        EXPECT_EQ(engine->missingDevice, c.expected) << c.what;
        EXPECT_EQ(errors.load(), 1) << c.what;
        EXPECT_EQ(stops.load(), 1) << c.what;
        EXPECT_EQ(engine->state.load(), AudioOperations::Stopped) << c.what;
        EXPECT_EQ(engine->audio, nullptr) << c.what;
        EXPECT_EQ(engine->streamLock->available(), 1) << c.what;
        EXPECT_TRUE(waitFor([&] { return PulseClients::streamsOf(server, ::getpid()).empty(); })) << c.what;

        // The next start finds the device missing and says so.
        EXPECT_FALSE(engine->startProcessing()) << c.what;
        EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError) << c.what;
        EXPECT_EQ(engine->missingDevice, c.expected) << c.what;
        engine.reset();
    }
}

class TwoAlikeHeadsets : public EnginePulseDevices, public ::testing::WithParamInterface<bool>
{
};

// Two headsets of one model: the one the settings name by the server's name is opened, whatever
// the server's default and whichever the server lists first; where the settings name one that
// is gone, or only the description both share (a file written before the server's names were
// kept), neither is opened and the start names the device.
TEST_P(TwoAlikeHeadsets, TheChosenOneIsOpenedWhateverTheDefault)
{
    AlikeHeadsets server(GetParam());
    std::string why;
    ASSERT_TRUE(server.start(&why)) << why;
    const QString headset = QStringLiteral("Headset");

    for (const char *chosen : {"usbB", "usbA"}) {
        for (const char *serverDefault : {"usbA", "usbB"}) {
            SCOPED_TRACE(std::string("chosen ") + chosen + ", the default " + serverDefault);
            ASSERT_TRUE(server.setDefaultSink(QString::fromLatin1(serverDefault)));
            makeEngine(0, 0);
            engine->inputDeviceName = server.inputDescription();
            engine->inputDeviceServerId = server.inputServerId();
            engine->outputDeviceName = headset;
            engine->outputDeviceServerId = QString::fromLatin1(chosen);
            ASSERT_TRUE(engine->startProcessing()) << engine->streamErrorText.toStdString();
            ASSERT_TRUE(runsCallbacks());
            const std::vector<PulseClients::Stream> streams = server.streams();
            ASSERT_EQ(streams.size(), 2u) << PulseClients::describe(streams).toStdString();
            for (const PulseClients::Stream &st : streams)
                EXPECT_EQ(st.device, st.playback ? QString::fromLatin1(chosen) : server.inputServerId())
                    << PulseClients::describe(streams).toStdString();
            EXPECT_EQ(engine->outputDeviceServerId, QString::fromLatin1(chosen));
            EXPECT_EQ(errors.load(), 0);
            engine.reset();
            ASSERT_TRUE(waitFor([&] { return server.streams().empty(); }));
        }
    }

    struct Refused
    {
        const char *what;
        QString serverId;
    };
    for (const Refused &c : {Refused{"a headset that is gone", QStringLiteral("usbC")},
                             Refused{"a file without the server's names", QString()}}) {
        SCOPED_TRACE(c.what);
        makeEngine(0, 1);
        engine->inputDeviceName = server.inputDescription();
        engine->inputDeviceServerId = server.inputServerId();
        engine->outputDeviceName = headset;
        engine->outputDeviceServerId = c.serverId;
        EXPECT_FALSE(engine->startProcessing());
        EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError);
        EXPECT_EQ(engine->missingDevice, headset);
        EXPECT_TRUE(server.streams().empty()) << PulseClients::describe(server.streams()).toStdString();
        EXPECT_FALSE(engine->probeDevices(1, 2, 0, 1, 22050, 512, 3, AudioInterfaces::Desktop, headset,
                                          server.inputDescription(), c.serverId, server.inputServerId()));
        EXPECT_EQ(engine->missingDevice, headset);
        engine.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, TwoAlikeHeadsets, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("PipeWire") : std::string("PulseAudio");
                         });

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
