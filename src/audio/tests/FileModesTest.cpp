// The engine's file modes without an audio server: the failures of both starts, which end
// before a stream is opened, and the callback's file input and recording driven directly with
// buffers, the way a driver calls it.

#include "TestWaits.h"
#include "AppSettings.h"
#include "PipeWaits.h"
#include "AudioOperations.h"
#include "EffectChain.h"
#include "WaveStream.h"
#include "WavFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace wavfiles;

namespace {

// Builds n 16-bit samples as a sawtooth repeating every 700 samples, from (0 - 350) * 90 = -31500
// up to (699 - 350) * 90 = 31410, so every value fits in int16. Because 700 divides neither 512
// nor 1024, a repeated, skipped or shifted buffer breaks the sample-for-sample comparisons.
std::vector<std::int16_t> ramp(size_t n)
{
    std::vector<std::int16_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::int16_t>((static_cast<int>(i % 700) - 350) * 90);
    return v;
}

// Runs the engine with no audio server. Tests drive its starts, its file reader and writer and its
// static callback directly. The fixture counts audioStop emissions and keeps every
// percentageChanged value.
class FileModes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings path points into the temporary directory before AppSettings is created and
        // reset, so each test starts from defaults in its own folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        settings = new AppSettings;
        settings->resetToDefaults();
        settings->apiNumber = 6;
        engine.settings = settings;
        engine.effectChain = &chain;
        engine.apiNumber = 6;
        engine.bufferSize = 512;
        engine.sampleRate = 22050;
        engine.targetGain = 1.0f;
        // These connections have no context object, so they are direct and the lambdas run on
        // whichever thread emits. The thread check below can therefore see a progress signal sent
        // from outside the application's thread.
        QObject::connect(&engine, &AudioOperations::audioStop, [this] { ++stops; });
        QObject::connect(&engine, &AudioOperations::percentageChanged, [this](float p) {
            progress.push_back(p);
            if (QThread::currentThread() != QCoreApplication::instance()->thread())
                ++progressOffTheGuiThread;
        });
    }

    // closeAudio runs before the settings are deleted, because engine.settings still points at
    // them.
    void TearDown() override
    {
        engine.closeAudio();
        delete settings;
    }

    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    // The chain as a start prepares it, passing its input straight through so that the output
    // can be compared sample by sample.
    void prepareChain(int rate, int block = 512)
    {
        chain.bufferSize = block;
        chain.sampleRate = rate;
        chain.configure(EffectChain::FrequencyDomain);
        chain.fullBypass = true;
        chain.reset();
        // The engine processes in the frame size the chain chose for the configured buffer and
        // algorithm, not in the requested block.
        engine.blockSize = chain.frameSize;
        engine.currentGain = 1.0f;
        engine.gainStep = 0.05f;
    }

    QTemporaryDir dir;
    // Held by pointer so TearDown can delete it only after the engine has closed its audio.
    AppSettings *settings = nullptr;
    // Before the engine: its destructor still signals.
    int stops = 0;
    std::vector<float> progress;
    // Counts progress signals delivered on a thread other than the application's. The callback
    // tests expect zero.
    int progressOffTheGuiThread = 0;
    EffectChain chain;
    AudioOperations engine;
};

// One failing start of file playback. The file name alone can decide the error, as ".txt" does.
// The api number goes into the settings, and the expected error is the start's errorCode.
struct InputCase
{
    const char *name;
    const char *fileName;
    QByteArray bytes; // not written when empty
    int api;
    int error;
};

class FilePlaybackFailure : public FileModes, public ::testing::WithParamInterface<InputCase>
{
};

// Whatever the cause, a failed start leaves the engine Stopped, releases the stream lock the
// caller took, emits exactly one audioStop and creates no RtAudio object.
TEST_P(FilePlaybackFailure, StartEndsWithTheErrorCode)
{
    const InputCase &c = GetParam();
    const QString file = path(c.fileName);
    if (!c.bytes.isEmpty()) {
        ASSERT_TRUE(writeFile(file, c.bytes));
    }
    settings->apiNumber = c.api;
    engine.inputFileName = file;
    engine.outputFileName.clear();
    engine.errorCode = AudioOperations::NoError;
    // Acquired as a caller does before a start. The check of one available permit shows that the
    // failing start released it.
    engine.streamLock->acquire();

    EXPECT_FALSE(engine.startFilePlayback());
    EXPECT_EQ(engine.errorCode, c.error);
    EXPECT_EQ(engine.state.load(), AudioOperations::Stopped);
    EXPECT_EQ(engine.streamLock->available(), 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(engine.audio, nullptr);
}

// A valid 100-sample mono 16-bit file at 22050 Hz. Cases that reuse it fail only because of their
// file name or api number.
const QByteArray mono22050 = wave(1, 22050, 16, samples16(ramp(100)));

// Case order matters only for naming. A valid file named ".txt" fails on its extension. A missing
// file, format tag 3, three channels, a rate of zero, a header cut at 30 bytes or a missing data
// chunk each fail reading. The same valid 22050 Hz file is rejected under api 5 and api 1 but
// accepted under 6, so the rate check depends on the settings' api.
const InputCase inputCases[] = {
    {"NotAWaveName", "voice.txt", mono22050, 6, AudioOperations::InputFormatError},
    {"Missing", "missing.wav", QByteArray(), 6, AudioOperations::WaveReadError},
    {"NotPcm", "float.wav", wave(1, 22050, 32, QByteArray(64, '\0'), 3), 6, AudioOperations::WaveReadError},
    {"ThreeChannels", "three.wav", wave(3, 22050, 16, QByteArray(60, '\0')), 6, AudioOperations::WaveReadError},
    {"RateZero", "zero.wav", wave(1, 0, 16, QByteArray(60, '\0')), 6, AudioOperations::WaveReadError},
    {"TruncatedHeader", "cut.wav", mono22050.left(30), 6, AudioOperations::WaveReadError},
    {"NoDataChunk", "nodata.wav", riff(chunk("fmt ", fmtBody(1, 22050, 16))), 6, AudioOperations::WaveReadError},
    {"RateTheDesktopLacks", "r48000.wav", wave(1, 48000, 16, samples16(ramp(10))), 6,
     AudioOperations::FileSampleRateError},
    {"RateTheLowLatencyLacks", "r22050.wav", mono22050, 5, AudioOperations::FileSampleRateError},
    {"InterfaceWithoutRates", "r22050b.wav", mono22050, 1, AudioOperations::FileSampleRateError},
};

INSTANTIATE_TEST_SUITE_P(Table, FilePlaybackFailure, ::testing::ValuesIn(inputCases),
                         [](const ::testing::TestParamInfo<InputCase> &info) { return std::string(info.param.name); });

// Calls the reader directly with inputFilePending set, the way the callback would open the file.
// It returns 0, writes the format tag to stderr with that exact text and records WaveReadError.
TEST_F(FileModes, NotPcmIsNamedOnStderr)
{
    const QString file = path("float.wav");
    ASSERT_TRUE(writeFile(file, wave(1, 22050, 32, QByteArray(64, '\0'), 3)));
    engine.inputFileName = file;
    engine.inputFilePending = true;
    float out[16];
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(engine.readInputFile(out, 16), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Formato de audio nao suportado: 3\n");
    EXPECT_EQ(engine.errorCode, AudioOperations::WaveReadError);
}

// Each case fails before any stream opens. A name without a ".wav" ending, including the temporary
// directory's own path, gives OutputExtensionError, and a folder that does not exist gives
// WaveWriteError. Every failure clears recordInput, releases the lock and emits one stop.
TEST_F(FileModes, RecordingStartFailures)
{
    struct Case
    {
        QString name;
        int error;
    } cases[] = {
        {path("voice.mp3"), AudioOperations::OutputExtensionError},
        {path("no/such/folder/voice.wav"), AudioOperations::WaveWriteError},
        {dir.path(), AudioOperations::OutputExtensionError},
    };
    for (const Case &c : cases) {
        stops = 0;
        engine.inputFileName.clear();
        engine.outputFileName = c.name;
        engine.recordInput = true;
        engine.errorCode = AudioOperations::NoError;
        engine.streamLock->acquire();
        EXPECT_FALSE(engine.startLive()) << qPrintable(c.name);
        EXPECT_EQ(engine.errorCode, c.error) << qPrintable(c.name);
        EXPECT_FALSE(engine.recordInput);
        EXPECT_EQ(engine.streamLock->available(), 1);
        EXPECT_EQ(stops, 1);
    }
    // No file is created for the rejected extension.
    EXPECT_FALSE(QFile::exists(path("voice.mp3")));
}

// A WAV name that is a pipe counts as a file that cannot be opened, at once: a player waiting
// for a writer (or a recording waiting for a reader) would hang the start on the GUI thread.
TEST_F(FileModes, PipeNamedLikeAWaveFileFailsTheStartAtOnce)
{
    const QString fifo = path("pipe.wav");
    // Creates a named pipe with a ".wav" name, readable and writable by the owner only.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    struct Case
    {
        const char *what;
        bool recording;
        int error;
    } cases[] = {{"playing it", false, AudioOperations::WaveReadError},
                 {"recording into it", true, AudioOperations::WaveWriteError}};
    for (const Case &c : cases) {
        stops = 0;
        engine.errorCode = AudioOperations::NoError;
        engine.inputFileName = c.recording ? QString() : fifo;
        engine.outputFileName = c.recording ? fifo : QString();
        engine.recordInput = c.recording;
        prepareChain(22050);
        engine.streamLock->acquire();
        bool started = true;
        EXPECT_TRUE(endsWithoutWaitingOnPipe([&] { started = c.recording ? engine.startLive() : engine.startFilePlayback(); },
                                             fifo))
            << c.what;
        EXPECT_FALSE(started) << c.what;
        EXPECT_EQ(engine.errorCode, c.error) << c.what;
        EXPECT_EQ(engine.streamLock->available(), 1) << c.what;
        EXPECT_EQ(stops, 1) << c.what;
        // The pipe is left as it was.
        EXPECT_FALSE(QFileInfo(fifo).isFile()) << c.what;
        EXPECT_TRUE(QFileInfo::exists(fifo)) << c.what;
    }
}

// The input file read by the callback: every buffer carries the file's next samples (first
// channel only), the buffer in which the file ends is padded with silence and ends the stream,
// and the next callback takes the stop path.
TEST_F(FileModes, CallbackPlaysTheFileAndStopsAtItsEnd)
{
    // 5 * 512 + 200 = 2760 frames, so the file ends 200 frames into the sixth buffer of 512.
    const size_t frames = 512 * 5 + 200;
    std::vector<std::int16_t> stereo;
    const std::vector<std::int16_t> left = ramp(frames);
    for (size_t i = 0; i < frames; ++i) {
        stereo.push_back(left[i]);
        // The second channel holds a constant that the first-channel ramp never equals, so any
        // mixing of it into the output would fail the comparison.
        stereo.push_back(static_cast<std::int16_t>(-12345));
    }
    const QString file = path("stereo.wav");
    const QByteArray bytes = wave(2, 22050, 16, samples16(stereo));
    ASSERT_TRUE(writeFile(file, bytes));

    engine.inputFileName = file;
    engine.inputFilePending = true;
    // The opening read returns 1 rather than a sample count. It takes the stream rate from the
    // file and two channels of 2 bytes as the frame size of 4. It emits the first progress, 44 /
    // file size, which is the share of the header before the data.
    ASSERT_EQ(engine.readInputFile(engine.inputAccumulator, 512), 1);
    EXPECT_EQ(engine.streamSampleRate, 22050);
    EXPECT_EQ(engine.inputFrameBytes, 4);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 44.0f / float(bytes.size()));

    prepareChain(22050);
    // A call with no buffers and zero frames returns 1 and leaves the engine Running, as it does
    // before the driver's first real buffer.
    ASSERT_EQ(AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, &engine), 1);
    ASSERT_EQ(engine.state.load(), AudioOperations::Running);

    std::vector<float> played;
    int calls = 0;
    int result = 0;
    while (engine.state.load() == AudioOperations::Running && calls < 20) {
        // Prefilled with -9 so any sample the callback fails to write stands out.
        std::vector<float> out(2 * 512, -9.0f);
        result = AudioOperations::audioCallback(out.data(), nullptr, 512, 0.0, 0, &engine);
        ASSERT_EQ(result, 0);
        for (size_t i = 0; i < 512; ++i) {
            // Both output channels carry the same mono signal.
            ASSERT_EQ(out[2 * i], out[2 * i + 1]);
            played.push_back(out[2 * i]);
        }
        ++calls;
    }
    // 2760 frames need ceil(2760 / 512) = 6 buffers. The sixth holds 200 samples and 312 zeros and
    // ends the stream.
    EXPECT_EQ(calls, 6);
    ASSERT_EQ(played.size(), 6u * 512);
    for (size_t i = 0; i < frames; ++i)
        ASSERT_FLOAT_EQ(played[i], float(left[i]) / 32767) << i;
    for (size_t i = frames; i < played.size(); ++i)
        ASSERT_EQ(played[i], 0.0f) << i;
    // The whole file was consumed: the progress reached 1 before the reader closed. The
    // callback only stores it (a signal from there would allocate); the GUI thread's stream
    // watch reports it.
    EXPECT_FLOAT_EQ(engine.fileProgress.load(), 1.0f);
    const size_t opened = progress.size();
    ASSERT_TRUE(waitFor([&] { return progress.size() > opened; }));
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);

    std::vector<float> last(2 * 512, -9.0f);
    // The callback after the end outputs silence on both channels and resets the stored progress
    // to 0.
    EXPECT_EQ(AudioOperations::audioCallback(last.data(), nullptr, 512, 0.0, 0, &engine), 0);
    EXPECT_EQ(last, std::vector<float>(2 * 512, 0.0f));
    EXPECT_EQ(engine.fileProgress.load(), 0.0f);
    ASSERT_TRUE(waitFor([&] { return progress.back() == 0.0f; }));
    EXPECT_EQ(progressOffTheGuiThread, 0);
}

// A driver buffer against the processing block, and a file length: how many callbacks play
// the file, the last of them ending the stream.
struct BufferCase
{
    // Case name, the chain's block, the driver's buffer in frames, the file length in frames and
    // the expected number of callbacks that run while the engine is Running.
    const char *name;
    int block;
    unsigned int buffer;
    size_t frames;
    int calls;
};

// The expected calls are ceil(frames / buffer), plus one when the file ends exactly on both a
// buffer and a block. For example, 2760 / 256 gives 11, while 4096 in buffers of 512 fills 8 and
// needs a 9th, and 2048 in buffers of 1024 fills 2 and needs a 3rd.
const BufferCase bufferCases[] = {
    {"BufferTwiceTheBlock", 512, 1024, 512 * 5 + 200, 3},
    {"BufferHalfTheBlock", 512, 256, 512 * 5 + 200, 11},
    {"BufferNotAMultipleOfTheBlock", 512, 768, 512 * 5 + 200, 4},
    {"BlockTwiceTheBufferLongTail", 1024, 512, 1024 * 3 + 700, 8},
    {"BlockFourTimesTheBufferShortTail", 1024, 256, 1024 * 2 + 100, 9},
    {"BufferThreeEighthsOfTheBlock", 1024, 384, 1024 * 2 + 900, 8},
    {"FileEndsOnABlockOfTwiceTheBuffer", 1024, 512, 1024 * 4, 9},
    {"FileEndsOnABlockOfHalfTheBuffer", 512, 1024, 512 * 4, 3},
};

class FilePlaybackBuffers : public FileModes, public ::testing::WithParamInterface<BufferCase>
{
};

// Whatever the buffer against the block, every buffer carries the file's next samples with no
// gap, the accumulators stay within one buffer and one block, and the stream ends once, right
// after the buffer that plays the file's last sample.
TEST_P(FilePlaybackBuffers, PlaysTheWholeFileAndStopsOnce)
{
    const BufferCase &c = GetParam();
    const std::vector<std::int16_t> samples = ramp(c.frames);
    const QString file = path("mono.wav");
    ASSERT_TRUE(writeFile(file, wave(1, 22050, 16, samples16(samples))));
    engine.inputFileName = file;
    engine.inputFilePending = true;
    // Opened with the case's block, as a start would do for that chain.
    ASSERT_EQ(engine.readInputFile(engine.inputAccumulator, c.block), 1);
    prepareChain(22050, c.block);
    ASSERT_EQ(chain.frameSize, c.block);
    ASSERT_EQ(AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, &engine), 1);
    ASSERT_EQ(engine.state.load(), AudioOperations::Running);

    std::vector<float> played;
    int calls = 0;
    // The cap of 100 calls stops a stream that never ends from looping forever.
    while (engine.state.load() == AudioOperations::Running && calls < 100) {
        std::vector<float> out(2 * c.buffer, -9.0f);
        ASSERT_EQ(AudioOperations::audioCallback(out.data(), nullptr, c.buffer, 0.0, 0, &engine), 0);
        for (size_t i = 0; i < c.buffer; ++i) {
            ASSERT_EQ(out[2 * i], out[2 * i + 1]);
            played.push_back(out[2 * i]);
        }
        ++calls;
    }
    EXPECT_EQ(calls, c.calls);
    ASSERT_GE(played.size(), c.frames);
    for (size_t i = 0; i < c.frames; ++i)
        ASSERT_FLOAT_EQ(played[i], float(samples[i]) / 32767) << i;
    for (size_t i = c.frames; i < played.size(); ++i)
        ASSERT_EQ(played[i], 0.0f) << i;
    EXPECT_FLOAT_EQ(engine.fileProgress.load(), 1.0f);
    // Ending the stream inside the callback emits no audioStop by itself.
    EXPECT_EQ(stops, 0);

    std::vector<float> last(2 * c.buffer, -9.0f);
    EXPECT_EQ(AudioOperations::audioCallback(last.data(), nullptr, c.buffer, 0.0, 0, &engine), 0);
    EXPECT_EQ(last, std::vector<float>(2 * c.buffer, 0.0f));
    // A second callback after the end and one pass of the event loop still give only one stop, so
    // the stop path reports once.
    EXPECT_EQ(AudioOperations::audioCallback(last.data(), nullptr, c.buffer, 0.0, 0, &engine), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(engine.fileProgress.load(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Table, FilePlaybackBuffers, ::testing::ValuesIn(bufferCases),
                         [](const ::testing::TestParamInfo<BufferCase> &info) { return std::string(info.param.name); });

TEST_F(FileModes, ProgressStartsBehindTheChunksBeforeTheData)
{
    const QString file = path("list.wav");
    // The LIST chunk has an odd size of 31, which may add a pad byte. The data offset is therefore
    // measured back from the end of the file: 1000 samples take 2000 bytes.
    const QByteArray bytes = riff(chunk("fmt ", fmtBody(1, 22050, 16)) + chunk("LIST", QByteArray(31, 'i'))
                                  + chunk("data", samples16(ramp(1000))));
    ASSERT_TRUE(writeFile(file, bytes));
    engine.inputFileName = file;
    engine.inputFilePending = true;
    ASSERT_EQ(engine.readInputFile(engine.inputAccumulator, 512), 1);
    const int dataOffset = bytes.size() - 2000;
    EXPECT_FLOAT_EQ(progress.back(), float(dataOffset) / float(bytes.size()));
    // The reads, as the callback makes them, store the progress and emit nothing.
    const size_t before = progress.size();
    std::vector<float> out(512);
    // 512 samples are 1024 bytes past the data offset.
    EXPECT_EQ(engine.readInputFile(out.data(), 512), 512);
    EXPECT_FLOAT_EQ(engine.fileProgress.load(), float(dataOffset + 1024) / float(bytes.size()));
    // Only 1000 - 512 = 488 samples remain.
    EXPECT_EQ(engine.readInputFile(out.data(), 512), 488);
    EXPECT_FLOAT_EQ(engine.fileProgress.load(), 1.0f);
    // The end closes the reader and reports the consumed file once more.
    EXPECT_EQ(engine.readInputFile(out.data(), 512), 0);
    EXPECT_FLOAT_EQ(engine.fileProgress.load(), 1.0f);
    EXPECT_EQ(engine.readInputFile(out.data(), 512), 0);
    EXPECT_FLOAT_EQ(engine.fileProgress.load(), 1.0f);
    EXPECT_EQ(progress.size(), before);
}

// Recording: the raw input of every callback goes to the file, clamped, and the stop path
// completes the header.
TEST_F(FileModes, CallbackRecordsTheRawInput)
{
    const QString file = path("take.wav");
    engine.outputFileName = file;
    engine.inputFileName.clear();
    engine.recordInput = true;
    // Two input channels, but the test expects only the first one in the file. The constant 0.75
    // on the second channel must never appear in it.
    engine.inputChannels = 2;
    engine.streamSampleRate = 22050;
    prepareChain(22050);
    engine.outputFilePending = true;
    // With outputFilePending set, a write of zero frames opens the file and its header, returning
    // at least 1.
    ASSERT_GE(engine.writeOutputFile(engine.inputAccumulator, 0), 1);
    ASSERT_EQ(AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, &engine), 1);

    std::vector<float> sent;
    for (int n = 0; n < 7; ++n) {
        std::vector<float> in(2 * 256);
        for (size_t i = 0; i < 256; ++i) {
            // An amplitude of 1.3 goes past the [-1, 1] range, so the clamping is exercised. The
            // frequency changes with each of the 7 buffers.
            const float v = 1.3f * std::sin(0.002f * float(256 * n + int(i)) * float(n + 1));
            in[2 * i] = v;
            in[2 * i + 1] = 0.75f;
            sent.push_back(std::max(-1.0f, std::min(1.0f, v)));
        }
        std::vector<float> out(2 * 256);
        ASSERT_EQ(AudioOperations::audioCallback(out.data(), in.data(), 256, 0.0, 0, &engine), 0);
    }
    // With the state set to Stopped, the next callback takes the stop path, which completes the
    // header.
    engine.state = AudioOperations::Stopped;
    std::vector<float> out(2 * 256);
    EXPECT_EQ(AudioOperations::audioCallback(out.data(), out.data(), 256, 0.0, 0, &engine), 0);
    EXPECT_TRUE(engine.outputFilePending);

    const QByteArray bytes = readFile(file);
    // 7 * 256 = 1792 mono 16-bit samples give 44 + 3584 = 3628 bytes. The RIFF size is data + 36,
    // and the rate sits at offset 24.
    ASSERT_EQ(bytes.size(), int(44 + 2 * sent.size()));
    EXPECT_EQ(get32(bytes, 4), 2 * sent.size() + 36);
    EXPECT_EQ(get32(bytes, 40), 2 * sent.size());
    EXPECT_EQ(get32(bytes, 24), 22050u);
    WaveStream reader;
    ASSERT_TRUE(reader.openRead(file));
    std::vector<float> back(sent.size());
    ASSERT_EQ(reader.read(back.data(), int(back.size())), int(sent.size()));
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_NEAR(back[i], sent[i], 1.0 / 32767) << i;
}

TEST_F(FileModes, RecordingThatCannotBeWrittenStopsAndGoes)
{
    const QString file = path("full.wav");
    // The WAV name is a symbolic link to /dev/full, where every write fails with "no space left".
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), file));
    engine.outputFileName = file;
    engine.recordInput = true;
    engine.inputChannels = 1;
    engine.streamSampleRate = 22050;
    prepareChain(22050);
    engine.outputFilePending = true;
    ASSERT_GE(engine.writeOutputFile(engine.inputAccumulator, 0), 1);
    ASSERT_EQ(AudioOperations::audioCallback(nullptr, nullptr, 0, 0.0, 0, &engine), 1);

    std::vector<float> in(1024, 0.5f);
    std::vector<float> out(2 * 1024);
    int calls = 0;
    // The engine stops itself once a write fails. The cap of 200 calls keeps the loop from hanging
    // if it never does.
    while (engine.state.load() == AudioOperations::Running && calls < 200) {
        ASSERT_EQ(AudioOperations::audioCallback(out.data(), in.data(), 1024, 0.0, 0, &engine), 0);
        ++calls;
    }
    EXPECT_EQ(engine.state.load(), AudioOperations::Stopped);
    EXPECT_LT(calls, 200);
    // A failed write stops the engine without setting an error code and removes the recording's
    // path.
    EXPECT_EQ(engine.errorCode, AudioOperations::NoError);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(AudioOperations::audioCallback(out.data(), in.data(), 1024, 0.0, 0, &engine), 0);
    // After the failure the callback outputs only silence.
    EXPECT_EQ(out, std::vector<float>(2 * 1024, 0.0f));
}

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Created after InitGoogleTest has taken its own flags. The tests need an application object
    // for its thread and the event loop that delivers the engine's signals.
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
