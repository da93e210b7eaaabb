// The program's JACK ports linked to the devices chosen, by their names, on jackd2 and on
// PipeWire's JACK library alike: a microphone and headphones as a desktop has them, chosen in
// the dialog (the listing's numbers) or read from saved settings (numbers of another day), and
// nothing linked that was not chosen. A device that leaves under the running stream ends it with
// its name, and the next start works once it is back; a link asked for that never appears (the
// device's port gone between the listing and the link) fails the start with the port named.
//
// The binary runs on whichever libjack it loaded: registered once as it is (a jackd2 server on
// the dummy driver, with two clients standing for the devices) and once with PipeWire's library
// first on LD_LIBRARY_PATH (a private PipeWire session forced to 44100 Hz and 512 frames).

#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "DeviceListing.h"
#include "EffectChain.h"
#include "JackDummyServer.h"
#include "JackGraph.h"
#include "JackServerSlot.h"
#include "PipeWireSession.h"
#include "PlotFeed.h"
#include "QtPrinters.h"
#include "TestWaits.h"

#include <jack/jack.h>

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <vector>
#include <memory>

namespace {

class CountingFeed : public PlotFeed
{
public:
    void feedSamples(unsigned int, const float *, float) override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
};

// A client with ports named as PipeWire names a device's: on jackd2 it stands for a device.
class DeviceClient
{
public:
    DeviceClient(const char *name, const char *prefix, unsigned long flags)
    {
        jack_status_t status;
        client = jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
        if (!client)
            return;
        for (const char *side : {"FL", "FR"})
            ports.push_back(
                jack_port_register(client, (QByteArray(prefix) + side).constData(), JACK_DEFAULT_AUDIO_TYPE, flags, 0));
        jack_set_process_callback(client, &DeviceClient::silence, this);
        jack_activate(client);
    }
    ~DeviceClient()
    {
        if (client)
            jack_client_close(client);
    }
    bool isOpen() const { return client != nullptr; }

private:
    static int silence(jack_nframes_t frames, void *self)
    {
        for (jack_port_t *p : static_cast<DeviceClient *>(self)->ports)
            std::fill_n(static_cast<float *>(jack_port_get_buffer(p, frames)), frames, 0.0f);
        return 0;
    }

    jack_client_t *client = nullptr;
    std::vector<jack_port_t *> ports;
};

// PipeWire's session manager puts "Dummy Output" in place of the last sink that leaves.
const QStringList deviceClients{QStringLiteral("Mic"), QStringLiteral("Headphones"), QStringLiteral("system"),
                                QStringLiteral("kalvoro-graph"), QStringLiteral("Dummy Output")};

class JackLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (PipeWireSession::jackLibraryLoaded()) {
            session = std::make_unique<PipeWireSession>();
            ASSERT_TRUE(session->start()) << session->log().toStdString();
            ASSERT_TRUE(session->forceGraph(44100, 512)) << session->log().toStdString();
        } else {
            server = std::make_unique<JackDummyServer>(44100, 512);
            ASSERT_TRUE(startJackServerWhenFree(*server)) << server->log().constData();
            mic = std::make_unique<DeviceClient>("Mic", "capture_", JackPortIsOutput | JackPortIsPhysical);
            headphones = std::make_unique<DeviceClient>("Headphones", "playback_", JackPortIsInput | JackPortIsPhysical);
            ASSERT_TRUE(mic->isOpen() && headphones->isOpen());
        }
        ASSERT_TRUE(graph.open());

        engine = std::make_unique<AudioOperations>();
        chain.sampleRate = 44100;
        chain.bufferSize = 512;
        chain.configure(EffectChain::FrequencyDomain);
        chain.setPitch(0);
        engine->effectChain = &chain;
        engine->plots = &feed;
        engine->apiNumber = AudioInterfaces::LowLatency;
        engine->inputChannels = 1;
        engine->outputChannels = 2;
        engine->sampleRate = 44100;
        engine->bufferSize = 512;
        engine->numberOfBuffers = 3;
    }

    void TearDown() override
    {
        if (engine) {
            engine->state = AudioOperations::Stopped;
            waitFor([&] { return engine->audio == nullptr; }, 10000);
        }
        engine.reset();
        graph.close();
        mic.reset();
        headphones.reset();
        session.reset();
        server.reset();
    }

    // Takes a device away, as a headset unplugged: on jackd2 its client closes, on PipeWire its
    // node goes. restoreDevice brings it back under the same name.
    bool removeDevice(const QString &name)
    {
        if (session)
            return session->removeDevice(name);
        (name == QLatin1String("Mic") ? mic : headphones).reset();
        return true;
    }

    bool restoreDevice(const QString &name)
    {
        const bool isMic = name == QLatin1String("Mic");
        if (session)
            return isMic ? session->addSource(session->micName(), name) : session->addSink(session->headphonesName(), name);
        if (isMic)
            mic = std::make_unique<DeviceClient>("Mic", "capture_", JackPortIsOutput | JackPortIsPhysical);
        else
            headphones = std::make_unique<DeviceClient>("Headphones", "playback_", JackPortIsInput | JackPortIsPhysical);
        return (isMic ? mic : headphones)->isOpen();
    }

    // The program's own ports: those of every client that is no device and not the test's.
    QStringList programPorts(unsigned long flags) const
    {
        QStringList own;
        for (const QString &port : graph.ports(QString(), flags))
            if (!deviceClients.contains(port.section(QLatin1Char(':'), 0, 0)))
                own << port;
        own.sort();
        return own;
    }

    std::unique_ptr<PipeWireSession> session;
    std::unique_ptr<JackDummyServer> server;
    std::unique_ptr<DeviceClient> mic;
    std::unique_ptr<DeviceClient> headphones;
    JackGraph graph;
    EffectChain chain;
    CountingFeed feed;
    std::unique_ptr<AudioOperations> engine;
};

TEST_F(JackLinks, TheProgramsPortsAreLinkedToTheChosenDevicesAndNothingElse)
{
    struct Case
    {
        const char *what;
        bool listedNumbers;
        int staleId;
    };
    const Case cases[] = {
        {"chosen in the dialog", true, -1},
        {"saved settings, numbers of another day", false, 0},
        {"saved settings, numbers past the list", false, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        engine->inputDeviceName = QStringLiteral("Mic");
        engine->outputDeviceName = QStringLiteral("Headphones");
        engine->inputDeviceId = c.listedNumbers ? jackDevice("Mic") : c.staleId;
        engine->outputDeviceId = c.listedNumbers ? jackDevice("Headphones") : c.staleId;
        engine->state = AudioOperations::Stopped;
        ASSERT_TRUE(engine->startProcessing()) << engine->streamErrorText.toStdString();
        const int from = feed.calls.load();
        ASSERT_TRUE(waitFor([&] { return feed.calls.load() >= from + 5; }))
            << "state " << engine->state.load() << ", error " << engine->errorCode << ": "
            << engine->streamErrorText.toStdString();

        const QStringList outputs = programPorts(JackPortIsOutput);
        const QStringList inputs = programPorts(JackPortIsInput);
        ASSERT_EQ(outputs.size(), 2) << outputs.join(' ').toStdString();
        ASSERT_EQ(inputs.size(), 1) << inputs.join(' ').toStdString();
        EXPECT_EQ(graph.links(outputs[0]), QStringList{QStringLiteral("Headphones:playback_FL")});
        EXPECT_EQ(graph.links(outputs[1]), QStringList{QStringLiteral("Headphones:playback_FR")});
        EXPECT_EQ(graph.links(inputs[0]), QStringList{QStringLiteral("Mic:capture_FL")});
        for (const QString &port : graph.ports(QStringLiteral("^Mic:input_")))
            EXPECT_TRUE(graph.links(port).isEmpty()) << port.toStdString() << " linked";

        engine->state = AudioOperations::Stopped;
        ASSERT_TRUE(waitFor([&] { return engine->audio == nullptr; }));
    }
}

// The listing the dialog and the streams share: every client with audio ports by its name, its
// ports in the server's order, the server's one rate; the program's own client is no device,
// even while it runs.
TEST_F(JackLinks, ListsTheDevicesByClientAndPortNamesWithTheServersRate)
{
    engine->inputDeviceName = QStringLiteral("Mic");
    engine->outputDeviceName = QStringLiteral("Headphones");
    ASSERT_TRUE(engine->startProcessing()) << engine->streamErrorText.toStdString();

    const DeviceList list = DeviceListing::listNow(AudioInterfaces::LowLatency, 10000);
    ASSERT_EQ(list.status, DeviceList::Status::Listed) << list.error.toStdString();
    EXPECT_EQ(list.serverRate, 44100);
    EXPECT_TRUE(list.fixedRate);
    const ListedDevice *mic = list.find(DeviceList::Side::Input, QStringLiteral("Mic"), QString());
    const ListedDevice *headphones = list.find(DeviceList::Side::Output, QStringLiteral("Headphones"), QString());
    ASSERT_NE(mic, nullptr);
    ASSERT_NE(headphones, nullptr);
    EXPECT_EQ(mic->capturePorts, (QStringList{QStringLiteral("Mic:capture_FL"), QStringLiteral("Mic:capture_FR")}));
    EXPECT_EQ(mic->inputChannels, 2);
    EXPECT_EQ(mic->description, QStringLiteral("Mic"));
    EXPECT_EQ(headphones->playbackPorts,
              (QStringList{QStringLiteral("Headphones:playback_FL"), QStringLiteral("Headphones:playback_FR")}));
    EXPECT_EQ(headphones->outputChannels, 2);
    EXPECT_EQ(headphones->sampleRates, std::vector<int>{44100});
    for (const ListedDevice &d : list.devices)
        EXPECT_FALSE(d.serverId.startsWith(QLatin1String("RtApiJack"))) << "the program's own client is listed";
}

// A server at a rate the settings do not have: the start fails, names the server's rate, and
// leaves nothing linked or registered behind.
TEST_F(JackLinks, AStartAtAnotherRateThanTheServersNamesTheServersRate)
{
    engine->inputDeviceName = QStringLiteral("Mic");
    engine->outputDeviceName = QStringLiteral("Headphones");
    engine->sampleRate = 22050;
    chain.sampleRate = 22050;
    EXPECT_FALSE(engine->startProcessing());
    EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError);
    EXPECT_EQ(engine->serverRate, 44100) << engine->streamErrorText.toStdString();
    EXPECT_TRUE(engine->missingDevice.isEmpty());
    EXPECT_TRUE(programPorts(0).isEmpty()) << programPorts(0).join(' ').toStdString();

    EXPECT_FALSE(engine->probeDevices(-1, 2, -1, 1, 22050, 512, 3, AudioInterfaces::LowLatency,
                                      QStringLiteral("Headphones"), QStringLiteral("Mic")));
    EXPECT_EQ(engine->serverRate, 44100);
    EXPECT_TRUE(engine->probeDevices(-1, 2, -1, 1, 44100, 512, 3, AudioInterfaces::LowLatency,
                                     QStringLiteral("Headphones"), QStringLiteral("Mic")))
        << engine->streamErrorText.toStdString();
    EXPECT_EQ(engine->serverRate, 0);
}

// A device the settings name that the server does not list: named, nothing else opened.
TEST_F(JackLinks, AMissingDeviceIsNamedAndNoOtherTakesItsPlace)
{
    engine->inputDeviceName = QStringLiteral("Mic");
    engine->outputDeviceName = QStringLiteral("USB Headset");
    engine->outputDeviceId = 0;
    EXPECT_FALSE(engine->startProcessing());
    EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError);
    EXPECT_EQ(engine->missingDevice, QStringLiteral("USB Headset"));
    EXPECT_TRUE(programPorts(0).isEmpty()) << programPorts(0).join(' ').toStdString();
}

// A device that leaves while the stream runs: the stream stops with the device named and leaves
// nothing of the program in the graph to play elsewhere; a start while it is away fails naming
// it, and once it is back the next start runs on it again.
TEST_F(JackLinks, ADeviceLeavingStopsTheStreamNamingItAndTheNextStartWorksOnceItIsBack)
{
    int errors = 0;
    QObject::connect(engine.get(), &AudioOperations::throwErrorSignal, [&] { ++errors; });
    for (const QString &leaving : {QStringLiteral("Headphones"), QStringLiteral("Mic")}) {
        SCOPED_TRACE(leaving.toStdString());
        engine->inputDeviceName = QStringLiteral("Mic");
        engine->outputDeviceName = QStringLiteral("Headphones");
        engine->state = AudioOperations::Stopped;
        ASSERT_TRUE(engine->startProcessing()) << engine->streamErrorText.toStdString();
        int from = feed.calls.load();
        ASSERT_TRUE(waitFor([&] { return feed.calls.load() >= from + 5; }));

        const int errorsBefore = errors;
        ASSERT_TRUE(removeDevice(leaving));
        // Looked at all the while until the stream is let go: no link of the program's leads to
        // any other device (PipeWire's session manager makes a "Dummy Output" in place of the
        // last sink).
        QStringList elsewhere;
        ASSERT_TRUE(waitFor([&] {
            for (const QString &port : programPorts(0))
                for (const QString &other : graph.links(port))
                    if (!other.startsWith(QLatin1String("Headphones:")) && !other.startsWith(QLatin1String("Mic:")))
                        elsewhere << port + QStringLiteral(" -> ") + other;
            return engine->audio == nullptr && errors > errorsBefore;
        })) << "the stream ran on without " << leaving.toStdString();
        EXPECT_TRUE(elsewhere.isEmpty()) << elsewhere.join(' ').toStdString();
        EXPECT_EQ(engine->state.load(), AudioOperations::Stopped);
        EXPECT_TRUE(engine->streamLost);
        EXPECT_EQ(engine->errorCode, AudioOperations::StreamOpenError);
        EXPECT_EQ(engine->missingDevice, leaving) << engine->streamErrorText.toStdString();
        std::printf("%s left the running stream: %s\n", qPrintable(leaving), qPrintable(engine->streamErrorText));
        EXPECT_TRUE(waitFor([&] { return programPorts(0).isEmpty(); }, 5000)) << programPorts(0).join(' ').toStdString();

        EXPECT_FALSE(engine->startProcessing());
        EXPECT_EQ(engine->missingDevice, leaving);
        EXPECT_TRUE(programPorts(0).isEmpty()) << programPorts(0).join(' ').toStdString();

        ASSERT_TRUE(restoreDevice(leaving));
        ASSERT_TRUE(waitFor([&] {
            const DeviceList list = DeviceListing::listNow(AudioInterfaces::LowLatency, 5000);
            return list.find(leaving == QLatin1String("Mic") ? DeviceList::Side::Input : DeviceList::Side::Output,
                             leaving, QString());
        }));
        ASSERT_TRUE(engine->startProcessing()) << engine->streamErrorText.toStdString();
        from = feed.calls.load();
        ASSERT_TRUE(waitFor([&] { return feed.calls.load() >= from + 5; }));
        const QStringList outputs = programPorts(JackPortIsOutput);
        const QStringList inputs = programPorts(JackPortIsInput);
        ASSERT_EQ(outputs.size(), 2);
        ASSERT_EQ(inputs.size(), 1);
        EXPECT_EQ(graph.links(outputs[0]), QStringList{QStringLiteral("Headphones:playback_FL")});
        EXPECT_EQ(graph.links(inputs[0]), QStringList{QStringLiteral("Mic:capture_FL")});
        engine->state = AudioOperations::Stopped;
        ASSERT_TRUE(waitFor([&] { return engine->audio == nullptr; }));
    }
}

int silentCallback(void *out, void *, unsigned int frames, double, RtAudioStreamStatus, void *)
{
    std::fill_n(static_cast<float *>(out), frames * 2, 0.0f);
    return 0;
}

// The device's ports gone between the listing (open) and the links (start): the start fails
// within its bounded wait, naming the port it could not link, and leaves nothing behind.
TEST_F(JackLinks, ALinkThatNeverAppearsFailsTheStartWithThePortNamed)
{
    const struct
    {
        QString device;
        QString port;
    } cases[] = {
        {QStringLiteral("Headphones"), QStringLiteral("Headphones:playback_FL")},
        {QStringLiteral("Mic"), QStringLiteral("Mic:capture_FL")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device.toStdString());
        AudioStream *stream = AudioInterfaces::createStream(AudioInterfaces::LowLatency);
        StreamRequest request;
        request.output = {QStringLiteral("Headphones"), -1, 2, QString()};
        request.input = {QStringLiteral("Mic"), -1, 1, QString()};
        request.sampleRate = 44100;
        request.frames = 512;
        request.numberOfBuffers = 3;
        request.callback = &silentCallback;
        StreamFailure why;
        ASSERT_TRUE(stream->open(request, &why)) << why.text.toStdString();
        ASSERT_TRUE(removeDevice(c.device));
        bool started = true;
        const qint64 ms = millisecondsTaken([&] { started = stream->start(&why); });
        EXPECT_FALSE(started);
        std::printf("%s gone before the link: %s (start took %lld ms)\n", qPrintable(c.device), qPrintable(why.text),
                    static_cast<long long>(ms));
        EXPECT_EQ(why.port, c.port) << why.text.toStdString();
        EXPECT_TRUE(why.text.contains(c.port)) << why.text.toStdString();
        stream->release();
        EXPECT_TRUE(waitFor([&] { return programPorts(0).isEmpty(); }, 5000)) << programPorts(0).join(' ').toStdString();
        ASSERT_TRUE(restoreDevice(c.device));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
