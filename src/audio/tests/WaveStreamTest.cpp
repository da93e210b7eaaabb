// The WAV reader and writer on real files in a temporary folder.

#include "SampleRates.h"
#include "WaveStream.h"
#include "WavFiles.h"
#include "PipeWaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/resource.h>
#include <sys/stat.h>
#include <string>
#include <vector>

using namespace wavfiles;

namespace {

// Each test gets its own temporary folder, removed with the fixture, and a fresh WaveStream for
// the files inside it.
class WaveStreamTest : public ::testing::Test
{
protected:
    // A failed assertion in SetUp skips the test body, so no test runs without its folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    WaveStream stream;
};

TEST_F(WaveStreamTest, RecordingHeaderAndSamplesReadBack)
{
    const QString file = path("rec.wav");
    ASSERT_TRUE(stream.openWrite(file, 22050));
    // Indices 5 to 7 lie outside -1..1 or are NaN and must be clamped; the last value shows that
    // scaling truncates instead of rounding.
    std::vector<float> first = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.7f, -3.0f, NAN, 0.99999f};
    std::vector<float> second(1000);
    for (size_t i = 0; i < second.size(); ++i)
        second[i] = std::sin(0.01f * float(i)) * 0.8f;
    ASSERT_TRUE(stream.write(first.data(), int(first.size())));
    ASSERT_TRUE(stream.write(second.data(), int(second.size())));
    // The header's sizes are written only on close, so the file is read after closeWrite.
    ASSERT_TRUE(stream.closeWrite());

    // The caller's samples were clamped in place.
    EXPECT_EQ(first[5], 1.0f);
    EXPECT_EQ(first[6], -1.0f);
    EXPECT_EQ(first[7], 0.0f);

    const QByteArray bytes = readFile(file);
    const std::uint32_t samples = std::uint32_t(first.size() + second.size());
    // A 44-byte header plus two bytes per mono sample: 9 + 1000 = 1009 samples give 2062 bytes.
    ASSERT_EQ(bytes.size(), int(44 + 2 * samples));
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out its own eight bytes: 36 more header bytes plus the data, here 2054.
    EXPECT_EQ(get32(bytes, 4), 2 * samples + 36);
    EXPECT_EQ(bytes.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(get32(bytes, 16), 16u);
    EXPECT_EQ(get16(bytes, 20), 1);
    EXPECT_EQ(get16(bytes, 22), 1);
    EXPECT_EQ(get32(bytes, 24), 22050u);
    // Byte rate: 22050 frames × 1 channel × 2 bytes = 44100.
    EXPECT_EQ(get32(bytes, 28), 44100u);
    EXPECT_EQ(get16(bytes, 32), 2);
    EXPECT_EQ(get16(bytes, 34), 16);
    EXPECT_EQ(bytes.mid(36, 4), QByteArray("data"));
    EXPECT_EQ(get32(bytes, 40), 2 * samples);
    // Truncation toward zero.
    EXPECT_EQ(std::int16_t(get16(bytes, 44 + 2 * 1)), 16383);
    EXPECT_EQ(std::int16_t(get16(bytes, 44 + 2 * 2)), -16383);
    // -1.0 scales to -32767, not -32768, so both signs reach the same magnitude.
    EXPECT_EQ(std::int16_t(get16(bytes, 44 + 2 * 4)), -32767);
    // 0.99999 × 32767 is 32766.67, truncated to 32766.
    EXPECT_EQ(std::int16_t(get16(bytes, 44 + 2 * 8)), 32766);

    ASSERT_TRUE(stream.openRead(file));
    ASSERT_NE(stream.readerHeader, nullptr);
    EXPECT_EQ(stream.readerHeader->sampleRate, 22050u);
    EXPECT_EQ(stream.readerChannels, 1);
    EXPECT_EQ(stream.readerDataOffset(), 44);
    // Asks for 50 samples more than the file holds and pre-fills the buffer with 7.0, so both the
    // count returned and the zeroed tail can be checked.
    std::vector<float> back(samples + 50, 7.0f);
    EXPECT_EQ(stream.read(back.data(), int(back.size())), int(samples));
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_NEAR(back[i], first[i], 1.0 / 32767) << i;
    for (size_t i = 0; i < second.size(); ++i)
        ASSERT_NEAR(back[first.size() + i], second[i], 1.0 / 32767) << i;
    for (size_t i = samples; i < back.size(); ++i)
        ASSERT_EQ(back[i], 0.0f);
    EXPECT_EQ(stream.read(back.data(), 10), 0);
}

TEST_F(WaveStreamTest, StereoPlaysFirstChannelOnly)
{
    const QString file = path("stereo.wav");
    // Seven values make three whole stereo frames, (1000, -9), (32767, 9) and (-32768, 9), plus
    // one left-over 5; only each frame's first value comes back.
    ASSERT_TRUE(writeFile(file, wave(2, 44100, 16, samples16({1000, -9, 32767, 9, -32768, 9, 5}))));
    ASSERT_TRUE(stream.openRead(file));
    EXPECT_EQ(stream.readerChannels, 2);
    float out[5];
    // The trailing half frame is not a whole frame.
    EXPECT_EQ(stream.read(out, 5), 3);
    EXPECT_FLOAT_EQ(out[0], 1000.0f / 32767);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    // Samples are divided by 32767, so -32768 lands just below -1.
    EXPECT_FLOAT_EQ(out[2], -32768.0f / 32767);
    EXPECT_EQ(out[3], 0.0f);
    EXPECT_EQ(out[4], 0.0f);
}

TEST_F(WaveStreamTest, EightBitSamplesAreUnsigned)
{
    const QString file = path("u8.wav");
    // Unsigned 8-bit: subtracting 128 centres 0x80 on 0, and dividing by 127 maps 0xff to 1, 0x00
    // to -128/127 and 0x40 to -64/127.
    ASSERT_TRUE(writeFile(file, wave(1, 11025, 8, QByteArray("\x80\xff\x00\x40", 4))));
    ASSERT_TRUE(stream.openRead(file));
    float out[4];
    ASSERT_EQ(stream.read(out, 4), 4);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);
    EXPECT_FLOAT_EQ(out[2], -128.0f / 127);
    EXPECT_FLOAT_EQ(out[3], -64.0f / 127);
}

TEST_F(WaveStreamTest, FindsDataBehindOtherChunks)
{
    // An odd-sized LIST chunk (with its pad byte) before the data, a "fact" chunk between
    // "fmt " and "data", and trailing chunks after it.
    const QByteArray list = chunk("LIST", QByteArray("INFOISFT\x05\0\0\0abcd\0", 17));
    const QByteArray data = samples16({100, 200, 300});
    const QByteArray file1 = riff(list + chunk("fmt ", fmtBody(1, 22050, 16)) + chunk("fact", QByteArray(4, 'x'))
                                  + chunk("data", data) + chunk("id3 ", QByteArray(9, 'z')));
    // "data" before "fmt ", and a format chunk longer than 16 bytes.
    const QByteArray file2 = riff(chunk("data", data) + chunk("fmt ", fmtBody(1, 22050, 16) + QByteArray(2, '\0')));
    // Both layouts are written to the same name and opened on a stream that is already open, so
    // each pass checks that openRead takes up the new contents.
    for (const QByteArray &bytes : {file1, file2}) {
        const QString file = path("chunks.wav");
        ASSERT_TRUE(writeFile(file, bytes));
        ASSERT_TRUE(stream.openRead(file));
        float out[4];
        ASSERT_EQ(stream.read(out, 4), 3);
        EXPECT_FLOAT_EQ(out[0], 100.0f / 32767);
        EXPECT_FLOAT_EQ(out[2], 300.0f / 32767);
        EXPECT_EQ(out[3], 0.0f);
        // dataSize is the data chunk's own size field, 3 samples × 2 bytes, whatever chunks follow
        // it.
        EXPECT_EQ(stream.readerHeader->dataSize, 6u);
    }
}

TEST_F(WaveStreamTest, TruncatedFileReadsOnlyWhatIsThere)
{
    QByteArray bytes = wave(1, 22050, 16, samples16({1, 2, 3, 4, 5, 6, 7, 8}));
    bytes.chop(5); // half of sample 6 and samples 7 and 8 are gone; the sizes still claim 8
    const QString file = path("cut.wav");
    ASSERT_TRUE(writeFile(file, bytes));
    ASSERT_TRUE(stream.openRead(file));
    std::vector<float> out(100, 9.0f);
    // 16 bytes less 5 leave 11: five whole samples and one stray byte, which is not returned.
    EXPECT_EQ(stream.read(out.data(), 100), 5);
    EXPECT_FLOAT_EQ(out[4], 5.0f / 32767);
    EXPECT_EQ(out[5], 0.0f);
    EXPECT_EQ(stream.read(out.data(), 100), 0);
}

TEST_F(WaveStreamTest, UnfinishedRecordingReadsToTheEnd)
{
    // The header as the recorder leaves it until it closes the file: both sizes 0.
    QByteArray bytes = wave(1, 22050, 16, QByteArray());
    // Zeroes the RIFF size; the data size is already 0 because the data chunk was built empty.
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = '\0';
    bytes += samples16({11, 22, 33});
    const QString file = path("unfinished.wav");
    ASSERT_TRUE(writeFile(file, bytes));
    ASSERT_TRUE(stream.openRead(file));
    float out[4];
    // A data size of 0 makes the reader take every byte up to the end of the file.
    EXPECT_EQ(stream.read(out, 4), 3);
    EXPECT_FLOAT_EQ(out[2], 33.0f / 32767);
}

// One file that openRead must refuse: the case's name, the file's bytes and the exact text that
// must appear on stderr.
struct BadFile
{
    const char *name;
    QByteArray bytes;
    const char *stderrText;
};

class WaveStreamRejects : public WaveStreamTest, public ::testing::WithParamInterface<BadFile>
{
};

TEST_P(WaveStreamRejects, FileThatCannotBePlayed)
{
    const QString file = path("bad.wav");
    ASSERT_TRUE(writeFile(file, GetParam().bytes));
    ::testing::internal::CaptureStderr();
    const bool opened = stream.openRead(file);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(stream.isReading());
    // A refused open leaves no header behind and no open reader.
    EXPECT_EQ(stream.readerHeader, nullptr);
    EXPECT_EQ(err, GetParam().stderrText);
    float out[3] = {1, 1, 1};
    // A read on a closed stream returns 0 and still zeroes the buffer, overwriting the 1 that was
    // in out[0].
    EXPECT_EQ(stream.read(out, 3), 0);
    EXPECT_EQ(out[0], 0.0f);
}

// Only the two unsupported format tags print anything; every other row expects empty text, so the
// test proves those refusals are silent.
const BadFile badFiles[] = {
    {"Empty", QByteArray(), ""},
    {"NotRiff", QByteArray("RIFX\x10\0\0\0WAVEfmt ", 16) + QByteArray(60, '\0'), ""},
    {"NotWave", riff(QByteArray()).replace(8, 4, "AVI "), ""},
    {"FloatFormat", wave(1, 22050, 32, QByteArray(8, '\0'), 3), "Formato de audio nao suportado: 3\n"},
    {"Extensible", wave(2, 48000, 16, QByteArray(8, '\0'), 0xFFFE), "Formato de audio nao suportado: 65534\n"},
    {"ThreeChannels", wave(3, 22050, 16, QByteArray(12, '\0')), ""},
    {"NoChannels", wave(0, 22050, 16, QByteArray(12, '\0')), ""},
    {"TwentyFourBits", wave(1, 22050, 24, QByteArray(12, '\0')), ""},
    {"NoDataChunk", riff(chunk("fmt ", fmtBody(1, 22050, 16)) + chunk("LIST", QByteArray(20, 'a'))), ""},
    {"NoFormatChunk", riff(chunk("data", samples16({1, 2}))), ""},
    {"ShortFormatChunk", riff(chunk("fmt ", fmtBody(1, 22050, 16).left(10)) + chunk("data", samples16({1}))), ""},
    {"HeaderOnly", QByteArray("RIFF\xff\xff\xff\xffWAVEfmt \x10\0\0\0", 20), ""},
    {"HugeChunkSize", riff(QByteArray("LIST\xff\xff\xff\xff", 8) + chunk("fmt ", fmtBody(1, 22050, 16))), ""},
};

// The row's name becomes the last part of the test name, so a failure names its file, such as
// Empty.
INSTANTIATE_TEST_SUITE_P(Table, WaveStreamRejects, ::testing::ValuesIn(badFiles),
                         [](const ::testing::TestParamInfo<BadFile> &info) { return std::string(info.param.name); });

TEST_F(WaveStreamTest, RateZeroOpensAndShowsInTheHeader)
{
    // The engine refuses it; the stream only describes the file.
    const QString file = path("zero.wav");
    // Sample rate 0 makes the byte rate 0 as well; opening must still succeed.
    ASSERT_TRUE(writeFile(file, wave(1, 0, 16, samples16({1}))));
    ASSERT_TRUE(stream.openRead(file));
    EXPECT_EQ(stream.readerHeader->sampleRate, 0u);
}

TEST_F(WaveStreamTest, MissingFileDoesNotOpen)
{
    EXPECT_FALSE(stream.openRead(path("none.wav")));
    EXPECT_FALSE(stream.openRead(QString()));
    // The writer does not create missing folders, and a failed open leaves it not writing.
    EXPECT_FALSE(stream.openWrite(path("no/such/folder/x.wav"), 22050));
    EXPECT_FALSE(stream.isWriting());
    // A folder with a WAV name opens as a stream on Linux, but holds no header.
    ASSERT_TRUE(QDir().mkpath(path("folder.wav")));
    EXPECT_FALSE(stream.openRead(path("folder.wav")));
    EXPECT_FALSE(stream.isReading());
    EXPECT_FALSE(stream.openWrite(path("folder.wav"), 22050));
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_UNDEFINED__)
// Under a 512 MiB address-space limit, a reserve of 1 << 30 cannot be met at one byte or more per
// element. The child must then end with status 255 after printing the message.
TEST(WaveStreamDeathTest, BufferThatCannotBeAllocatedEndsTheProgram)
{
    // The sanitizers reserve address space of their own, so this runs in the normal build only.
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(512) << 20;
            setrlimit(RLIMIT_AS, &limit);
            WaveStream s;
            s.reserve(1 << 30);
        },
        ::testing::ExitedWithCode(255), "memoria insuficiente");
}
#endif

TEST_F(WaveStreamTest, OtherNamesAreRawSixteenBitMono)
{
    // A name not ending in .wav is read as raw 16-bit mono with no header, so readerHeader stays
    // null.
    const QString file = path("samples.RAW");
    ASSERT_TRUE(writeFile(file, samples16({-32767, 32767, 3})));
    ASSERT_TRUE(stream.openRead(file));
    EXPECT_EQ(stream.readerHeader, nullptr);
    float out[3];
    EXPECT_EQ(stream.read(out, 3), 3);
    EXPECT_FLOAT_EQ(out[0], -1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f);

    const QString rawOut = path("out.pcm");
    ASSERT_TRUE(stream.openWrite(rawOut, 22050));
    float in[2] = {0.5f, -0.25f};
    ASSERT_TRUE(stream.write(in, 2));
    ASSERT_TRUE(stream.closeWrite());
    // 0.5 × 32767 = 16383.5 and -0.25 × 32767 = -8191.75, truncated to 16383 and -8191, with no
    // header before them.
    EXPECT_EQ(readFile(rawOut), samples16({16383, -8191}));
}

TEST_F(WaveStreamTest, UpperCaseSuffixGetsAHeader)
{
    // The .wav check ignores case; a recording closed with no samples is the bare 44-byte header,
    // with RIFF size 36 and data size 0.
    const QString file = path("LOUD.WAV");
    ASSERT_TRUE(stream.openWrite(file, 32000));
    ASSERT_TRUE(stream.closeWrite());
    const QByteArray bytes = readFile(file);
    ASSERT_EQ(bytes.size(), 44);
    EXPECT_EQ(get32(bytes, 4), 36u);
    EXPECT_EQ(get32(bytes, 40), 0u);
}

TEST_F(WaveStreamTest, WriteFailureIsReported)
{
    // Every write to this device fails once the stream's buffer reaches it.
    const QString file = path("full.wav");
    // /dev/full is a character device, so the writer accepts it, but every write to it fails with
    // ENOSPC.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), file));
    ASSERT_TRUE(stream.openWrite(file, 22050));
    std::vector<float> block(1024, 0.25f);
    bool failed = false;
    // Up to 64 blocks of 1024 samples, so the failure shows even if the stream buffers several
    // blocks first; the loop stops at the first failed write.
    for (int i = 0; i < 64 && !failed; ++i)
        failed = !stream.write(block.data(), int(block.size()));
    EXPECT_TRUE(failed);
    // closeWrite reports the failure too, and leaves the stream closed.
    EXPECT_FALSE(stream.closeWrite());
    EXPECT_FALSE(stream.isWriting());
}

// Only regular files are played, and recordings go to regular files or character devices
// (/dev/null): a pipe would make the opening wait for its other end, a folder or a disk is
// nothing to write a recording over.
TEST_F(WaveStreamTest, NamesThatAreNoFileDoNotOpen)
{
    const QString fifo = path("pipe.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = path("null.wav");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), device));
    struct Case
    {
        QString name;
        bool writable;
    } cases[] = {{fifo, false}, {dir.path(), false}, {device, true}};
    for (const Case &c : cases) {
        bool read = true;
        // Each flag starts opposite to its expected value, so an open that never runs fails the
        // check.
        bool written = !c.writable;
        EXPECT_TRUE(endsWithoutWaitingOnPipe([&] { read = stream.openRead(c.name); }, fifo)) << qPrintable(c.name);
        EXPECT_TRUE(endsWithoutWaitingOnPipe([&] { written = stream.openWrite(c.name, 22050); }, fifo))
            << qPrintable(c.name);
        EXPECT_FALSE(read) << qPrintable(c.name);
        EXPECT_EQ(written, c.writable) << qPrintable(c.name);
        // Closes the writer opened on /dev/null before the next case.
        stream.closeWrite();
    }
    EXPECT_TRUE(QFileInfo::exists(fifo));
    // The pipe is still there and still no regular file: neither open replaced it.
    EXPECT_FALSE(QFileInfo(fifo).isFile());
}

TEST_F(WaveStreamTest, ReopeningClosesThePreviousFile)
{
    const QString a = path("a.wav");
    const QString b = path("b.wav");
    ASSERT_TRUE(writeFile(a, wave(1, 22050, 16, samples16({1, 1, 1}))));
    ASSERT_TRUE(writeFile(b, wave(2, 44100, 8, QByteArray("\x90\x00", 2))));
    ASSERT_TRUE(stream.openRead(a));
    // Opening b over a closes a. b is 8-bit stereo with one frame, whose first value 0x90 gives
    // (144 - 128) / 127 = 16/127.
    ASSERT_TRUE(stream.openRead(b));
    EXPECT_EQ(stream.readerHeader->sampleRate, 44100u);
    float out[3];
    EXPECT_EQ(stream.read(out, 3), 1);
    EXPECT_FLOAT_EQ(out[0], 16.0f / 127);
    stream.closeRead();
    // A second closeRead does nothing more, and a read afterwards returns 0.
    stream.closeRead();
    EXPECT_EQ(stream.read(out, 3), 0);

    auto *heap = new WaveStream;
    ASSERT_TRUE(heap->openRead(a));
    ASSERT_TRUE(heap->openWrite(path("c.wav"), 22050));
    // freeWaveStream on a stream with both a reader and a writer open finishes the recording, so
    // c.wav ends as a 44-byte header.
    freeWaveStream(heap);
    EXPECT_EQ(readFile(path("c.wav")).size(), 44);
}

TEST(SampleRates, InterfacesOfferTheirRates)
{
    const int rates[] = {0, 8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
    for (int rate : rates) {
        // Interface 6 offers the four table rates, interface 5 only 44100, and every other number
        // none; rate 0 is never offered.
        const bool inTable = rate == 11025 || rate == 22050 || rate == 32000 || rate == 44100;
        EXPECT_EQ(isSampleRateSupported(6, rate), inTable) << rate;
        EXPECT_EQ(isSampleRateSupported(5, rate), rate == 44100) << rate;
        for (int api : {-1, 0, 1, 2, 3, 4, 7, 8})
            EXPECT_FALSE(isSampleRateSupported(api, rate)) << api << " " << rate;
    }
    ASSERT_EQ(supportedSampleRateCount, 4u);
    EXPECT_EQ(supportedSampleRates[0], 11025);
    EXPECT_EQ(supportedSampleRates[1], 22050);
    EXPECT_EQ(supportedSampleRates[2], 32000);
    EXPECT_EQ(supportedSampleRates[3], 44100);
}

} // namespace
