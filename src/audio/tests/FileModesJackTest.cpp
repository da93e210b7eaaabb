// The engine's file modes on a real JACK server (dummy driver): a WAV file played through the
// processing chain to the output device, and live feedback that records the raw input.

#include "AppSettings.h"
#include "AudioOperations.h"
#include "EffectChain.h"
#include "JackDummyServer.h"
#include "JackProbe.h"
#include "JackServerSlot.h"
#include "WaveStream.h"
#include "WavFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <RtAudio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace wavfiles;

namespace {

// RtAudio's device number of the server's own ports.
int systemDevice()
{
    RtAudio audio(RtAudio::UNIX_JACK);
    const unsigned int n = audio.getDeviceCount();
    for (unsigned int i = 0; i < n; ++i) {
        try {
            if (audio.getDeviceInfo(i).name == "system")
                return static_cast<int>(i);
        } catch (RtAudioError &) {
        }
    }
    return -1;
}

// How many of the count captured samples from offset on carry the expected signal, in order. A
// cycle the loaded server lost shifts the signal, which is followed.
size_t matchingInOrder(const std::vector<float> &got, size_t offset, const std::vector<float> &expected, size_t count)
{
    size_t matching = 0;
    size_t j = 0;
    const size_t window = 6;
    for (size_t k = 0; k < count; ++k) {
        if (j < expected.size() && got[offset + k] == expected[j]) {
            ++matching;
            ++j;
            continue;
        }
        const size_t from = j > 4096 ? j - 4096 : 0;
        const size_t to = std::min(expected.size() - window, j + 8192);
        for (size_t c = from; c < to; ++c) {
            if (std::equal(expected.begin() + long(c), expected.begin() + long(c + window), got.begin() + long(offset + k))) {
                j = c;
                break;
            }
        }
        if (j < expected.size() && got[offset + k] == expected[j]) {
            ++matching;
            ++j;
        }
    }
    return matching;
}

class FileModesOnJack : public ::testing::Test
{
protected:
    void startServer(int rate, int period = 512)
    {
        server = new JackDummyServer(rate, period);
        ASSERT_TRUE(startJackServerWhenFree(*server)) << server->log().constData();
        ASSERT_TRUE(dir.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        settings.resetToDefaults();
        settings.apiNumber = 5;
        // A server starved of processor time may not answer a client in time at first.
        for (int i = 0; i < 100 && device < 0; ++i) {
            device = systemDevice();
            if (device < 0)
                QThread::msleep(200);
        }
        ASSERT_GE(device, 0);
        engine.settings = &settings;
        engine.effectChain = &chain;
        engine.apiNumber = 5;
        engine.inputDeviceId = device;
        engine.outputDeviceId = device;
        engine.inputChannels = 1;
        engine.outputChannels = 2;
        engine.bufferSize = 512;
        engine.numberOfBuffers = 3;
        engine.sampleRate = rate;
        engine.targetGain = 1.0f;
        chain.algorithm = EffectChain::FrequencyDomain;
        QObject::connect(&engine, &AudioOperations::audioStop, &context, [this] { ++stops; });
    }

    void TearDown() override
    {
        engine.state = AudioOperations::Stopped;
        engine.closeAudio();
        probe.close();
        delete server;
    }

    // Runs one of the engine's starts; on a machine so loaded that the server does not answer
    // the stream's opening in time, tries again a few times.
    template <typename Start>
    bool startEngine(Start start)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            engine.streamLock->acquire();
            engine.errorCode = AudioOperations::NoError;
            if (start())
                return true;
            if (engine.errorCode != AudioOperations::StreamOpenError && engine.errorCode != AudioOperations::StreamStartError)
                return false;
            engine.closeAudio();
            stops = 0;
            QThread::msleep(500);
        }
        return false;
    }

    // Starts the playback of the file with the engine's bypass on, the probe recording up to six
    // seconds of the output.
    void playFile(const QString &file, int rate)
    {
        probe.prepare({}, false, size_t(rate) * 6);
        ASSERT_TRUE(probe.open(QStringLiteral("probe")));
        engine.inputFileName = file;
        engine.outputFileName.clear();
        engine.bypass = true;
        ASSERT_TRUE(startEngine([this] { return engine.startFilePlayback(); }))
            << qPrintable(engine.streamErrorText) << " " << engine.errorCode;
        const QString out = enginePort("outport 0");
        ASSERT_FALSE(out.isEmpty());
        ASSERT_TRUE(probe.connect(out, probe.inputPort()));
    }

    // Runs the event loop until the engine has reported its stop.
    bool waitForStop(int timeoutMs)
    {
        QEventLoop loop;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&engine, &AudioOperations::audioStop, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        timer.start(timeoutMs);
        if (stops == 0)
            loop.exec();
        QCoreApplication::processEvents();
        return stops > 0;
    }

    // The engine's client registers its ports as "<client>:outport N" and "<client>:inport N".
    QString enginePort(const char *kind)
    {
        for (int i = 0; i < 500; ++i) {
            for (const QString &p : probe.ports(kind))
                if (!p.startsWith(QStringLiteral("probe")))
                    return p;
            QThread::msleep(2);
        }
        return QString();
    }

    JackDummyServer *server = nullptr;
    QTemporaryDir dir;
    AppSettings settings;
    QObject context;
    int stops = 0;
    int device = -1;
    EffectChain chain;
    AudioOperations engine;
    JackProbe probe;
};

TEST_F(FileModesOnJack, PlaysTheFileThroughTheChainAndStopsAtItsEnd)
{
    startServer(44100);
    const int rate = 44100;
    // Half a second of silence gives the probe time to connect before the signal arrives.
    std::vector<std::int16_t> left(size_t(rate / 2), 0);
    for (int i = 0; i < rate; ++i)
        left.push_back(static_cast<std::int16_t>(20000.0 * std::sin(2 * M_PI * 441.0 * i / rate) + (i % 37) * 11));
    left.push_back(static_cast<std::int16_t>(0));
    // Stereo: the engine plays the first channel only.
    std::vector<std::int16_t> frames;
    for (std::int16_t v : left) {
        frames.push_back(v);
        frames.push_back(static_cast<std::int16_t>(-v / 2 + 3));
    }
    const QString file = dir.filePath(QStringLiteral("voice.wav"));
    ASSERT_TRUE(writeFile(file, wave(2, rate, 16, samples16(frames))));

    ASSERT_NO_FATAL_FAILURE(playFile(file, rate));
    EXPECT_EQ(engine.streamSampleRate, rate);

    ASSERT_TRUE(waitForStop(30000));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(engine.state.load(), AudioOperations::Stopped);
    EXPECT_EQ(engine.streamLock->available(), 1);
    EXPECT_EQ(engine.errorCode, AudioOperations::NoError);

    // The output is the file's first channel, delayed by the chain and otherwise unchanged.
    // Compared over the first half second of sound, which the stream certainly played before
    // the end of the file reached it (the chain's delay holds back its last samples).
    QThread::msleep(200);
    const std::vector<float> got = probe.captured();
    size_t fileAt = size_t(rate / 2);
    while (left[fileAt] == 0)
        ++fileAt;
    auto at = std::find_if(got.begin(), got.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(at, got.end());
    const size_t offset = size_t(at - got.begin());
    ASSERT_LT(offset + size_t(rate / 2), got.size());
    std::vector<float> expected;
    for (size_t k = fileAt; k < left.size(); ++k)
        expected.push_back(float(left[k]) / 32767);
    // Sample for sample.
    const size_t matching = matchingInOrder(got, offset, expected, size_t(rate / 2));
    EXPECT_GE(matching, size_t(rate / 2) * 9 / 10);
    // The stream has ended: the output is silent again.
    ASSERT_GT(got.size(), offset + 512);
    for (size_t k = got.size() - 512; k < got.size(); ++k)
        ASSERT_EQ(got[k], 0.0f) << k;
}

// A server period against the processing block at 44100 Hz, where the configured buffer of 512
// frames gives the time-domain method a block of 1024 and the frequency-domain method one of 512.
struct PeriodCase
{
    const char *name;
    int algorithm;
    int period;
    int block;
};

const PeriodCase periodCases[] = {
    {"TimeDomainPeriodQuarterOfTheBlock", EffectChain::TimeDomain, 256, 1024},
    {"TimeDomainPeriodHalfTheBlock", EffectChain::TimeDomain, 512, 1024},
    {"TimeDomainPeriodEqualToTheBlock", EffectChain::TimeDomain, 1024, 1024},
    {"FrequencyDomainPeriodHalfTheBlock", EffectChain::FrequencyDomain, 256, 512},
    {"FrequencyDomainPeriodEqualToTheBlock", EffectChain::FrequencyDomain, 512, 512},
    {"FrequencyDomainPeriodNotAMultipleOfTheBlock", EffectChain::FrequencyDomain, 768, 512},
    {"FrequencyDomainPeriodTwiceTheBlock", EffectChain::FrequencyDomain, 1024, 512},
};

class FilePlaybackPeriods : public FileModesOnJack, public ::testing::WithParamInterface<PeriodCase>
{
};

// Whatever the period against the block, the whole file plays through the chain to its last
// sample, the stream stops once at its end, and the output is silent after it.
TEST_P(FilePlaybackPeriods, PlaysTheWholeFileAndStopsOnce)
{
    const PeriodCase &c = GetParam();
    const int rate = 44100;
    startServer(rate, c.period);
    chain.algorithm = c.algorithm;
    // Half a second of silence for the probe to connect, then a second of sound that ends 700
    // frames into a block of 1024 (188 into one of 512): the last, partial block holds more
    // than one period for some cases and less for others.
    std::vector<std::int16_t> left(size_t(rate / 2), 0);
    for (int i = 0; i < rate + 86; ++i)
        left.push_back(static_cast<std::int16_t>(20000.0 * std::sin(2 * M_PI * 441.0 * i / rate) + (i % 37) * 11 + 1));
    ASSERT_EQ(left.size() % 1024, 700u);
    const QString file = dir.filePath(QStringLiteral("voice.wav"));
    ASSERT_TRUE(writeFile(file, wave(1, rate, 16, samples16(left))));

    ASSERT_NO_FATAL_FAILURE(playFile(file, rate));
    EXPECT_EQ(engine.bufferSize, c.period);
    EXPECT_EQ(chain.frameSize, c.block);

    ASSERT_TRUE(waitForStop(30000));
    // Time for a second stop, which must not come.
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(engine.state.load(), AudioOperations::Stopped);
    EXPECT_EQ(engine.streamLock->available(), 1);
    EXPECT_EQ(engine.errorCode, AudioOperations::NoError);

    const std::vector<float> got = probe.captured();
    std::vector<float> expected;
    for (size_t k = size_t(rate / 2); k < left.size(); ++k)
        expected.push_back(float(left[k]) / 32767);
    auto at = std::find_if(got.begin(), got.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(at, got.end());
    const size_t offset = size_t(at - got.begin());
    ASSERT_EQ(got[offset], expected[0]);
    ASSERT_LT(offset + expected.size(), got.size());
    // The whole second, sample for sample, up to the file's last samples.
    EXPECT_GE(matchingInOrder(got, offset, expected, expected.size()), expected.size() * 9 / 10);
    const std::vector<float> tail(expected.end() - 64, expected.end());
    EXPECT_NE(std::search(got.begin() + long(offset), got.end(), tail.begin(), tail.end()), got.end());
    // The stream has ended: the output is silent again.
    ASSERT_GT(got.size(), offset + 512);
    for (size_t k = got.size() - 512; k < got.size(); ++k)
        ASSERT_EQ(got[k], 0.0f) << k;
}

INSTANTIATE_TEST_SUITE_P(Table, FilePlaybackPeriods, ::testing::ValuesIn(periodCases),
                         [](const ::testing::TestParamInfo<PeriodCase> &info) { return std::string(info.param.name); });

TEST_F(FileModesOnJack, RecordsTheRawInputOfLiveFeedback)
{
    const int rate = 22050;
    startServer(rate);
    // A ramp the probe plays into the engine's input; every value is distinct after 16-bit
    // conversion, so the recording can be checked sample by sample.
    std::vector<float> rampSignal(1000);
    for (size_t i = 0; i < rampSignal.size(); ++i)
        rampSignal[i] = float(i + 1) / 2000.0f;
    probe.prepare(rampSignal, true, 0);
    ASSERT_TRUE(probe.open(QStringLiteral("probe")));

    const QString file = dir.filePath(QStringLiteral("take.wav"));
    engine.inputFileName.clear();
    engine.outputFileName = file;
    engine.recordInput = true;
    engine.bypass = false;
    ASSERT_TRUE(startEngine([this] {
        engine.recordInput = true;
        return engine.startLive();
    })) << qPrintable(engine.streamErrorText) << " " << engine.errorCode;
    const QString in = enginePort("inport 0");
    ASSERT_FALSE(in.isEmpty());
    ASSERT_TRUE(probe.connect(probe.outputPort(), in));

    // About a second of input, however loaded the machine.
    const size_t startFrames = probe.playedFrames();
    QElapsedTimer timer;
    timer.start();
    while (probe.playedFrames() < startFrames + size_t(rate) && timer.elapsed() < 20000)
        QThread::msleep(10);
    engine.state = AudioOperations::Stopped;
    ASSERT_TRUE(waitForStop(20000));
    EXPECT_EQ(engine.streamLock->available(), 1);

    const QByteArray bytes = readFile(file);
    ASSERT_GT(bytes.size(), 44);
    const std::uint32_t dataSize = get32(bytes, 40);
    EXPECT_EQ(int(dataSize) + 44, bytes.size());
    EXPECT_EQ(get32(bytes, 4), dataSize + 36);
    EXPECT_EQ(get32(bytes, 24), std::uint32_t(rate));
    EXPECT_EQ(dataSize % 2, 0u);
    const size_t samples = dataSize / 2;
    ASSERT_GT(samples, size_t(rate) / 2);

    // From the first sample that reached the engine on, the file holds the ramp exactly as
    // 16-bit values: the raw input, not the processed output.
    std::vector<std::int16_t> recorded(samples);
    for (size_t i = 0; i < samples; ++i)
        recorded[i] = std::int16_t(get16(bytes, int(44 + 2 * i)));
    auto quantised = [&](size_t phase) {
        return std::int16_t(rampSignal[phase % rampSignal.size()] * 32767.0f);
    };
    size_t first = 0;
    while (first < samples && recorded[first] == 0)
        ++first;
    ASSERT_LT(first + size_t(rate) / 2, samples);
    size_t phase = 0;
    while (phase < rampSignal.size() && quantised(phase) != recorded[first])
        ++phase;
    ASSERT_LT(phase, rampSignal.size());
    size_t matching = 0;
    for (size_t i = first; i < samples; ++i, ++phase) {
        if (recorded[i] == quantised(phase)) {
            ++matching;
        } else {
            // A lost cycle of the server shifts the ramp; follow it.
            size_t p = 0;
            while (p < rampSignal.size() && quantised(p) != recorded[i])
                ++p;
            phase = p;
        }
    }
    EXPECT_GE(matching, (samples - first) * 95 / 100);
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
