// A stream through RtAudio driven directly, on two private PulseAudio daemons, each with null
// sinks: what RtAudio reports of one stream never marks another failed.

#include "PulseServer.h"
#include "RtAudioStream.h"
#include "TestWaits.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace {

int countingCallback(void *output, void *, unsigned int frames, double, RtAudioStreamStatus, void *p)
{
    static_cast<std::atomic<int> *>(p)->fetch_add(1);
    if (output)
        std::memset(output, 0, frames * 2 * sizeof(float));
    return 0;
}

int threadsOfThisProcess()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

StreamRequest playbackTo(const QString &sink, std::atomic<int> &calls)
{
    StreamRequest r;
    r.output = {sink, -1, 2, QString()};
    r.sampleRate = 44100;
    r.frames = 512;
    r.numberOfBuffers = 3;
    r.callback = &countingCallback;
    r.userData = &calls;
    return r;
}

} // namespace

// The stream let go was on a server that froze and then died: its close, still running beside
// the next stream on another server, fails as it drains, and its callback's write fails. The
// next stream runs on untouched and is not reported failed.
TEST(RtAudioStreamTest, FailingCloseOfTheStreamLetGoLeavesTheNextOneRunning)
{
    PulseServer first{QStringLiteral("FirstIn"), QStringLiteral("FirstOut")};
    ASSERT_TRUE(first.start()) << first.log().constData();

    std::atomic<int> firstCalls{0};
    StreamRequest firstRequest = playbackTo(QStringLiteral("FirstOut"), firstCalls);
    AudioStream *letGo = new RtAudioStream(RtAudio::LINUX_PULSE);
    StreamFailure why;
    ASSERT_TRUE(letGo->open(firstRequest, &why)) << why.text.toStdString();
    ASSERT_TRUE(letGo->start(&why)) << why.text.toStdString();
    ASSERT_TRUE(waitFor([&] { return firstCalls.load() >= 5; }));

    // RtAudio connects to the server PULSE_SERVER names at open: the second server's, from now.
    PulseServer second{QStringLiteral("SecondIn"), QStringLiteral("SecondOut")};
    ASSERT_TRUE(second.start()) << second.log().constData();

    ASSERT_EQ(::kill(static_cast<pid_t>(first.processId()), SIGSTOP), 0);
    // The close waits on the frozen server on its own thread; release() is back at once.
    letGo->release();

    std::atomic<int> nextCalls{0};
    StreamRequest nextRequest = playbackTo(QStringLiteral("SecondOut"), nextCalls);
    AudioStream *next = new RtAudioStream(RtAudio::LINUX_PULSE);
    ASSERT_TRUE(next->open(nextRequest, &why)) << why.text.toStdString();
    ASSERT_TRUE(next->start(&why)) << why.text.toStdString();
    ASSERT_TRUE(waitFor([&] { return nextCalls.load() >= 5; }));
    const int threadsWithBoth = threadsOfThisProcess();

    // The frozen server dies: the close and the callback of the stream let go both fail, and
    // the close ends, its threads with it.
    first.kill();
    ASSERT_TRUE(waitFor([&] { return threadsOfThisProcess() <= threadsWithBoth - 2; }, 20000))
        << threadsOfThisProcess() << " threads, " << threadsWithBoth << " with both streams";

    const int callsAfterTheClose = nextCalls.load();
    ASSERT_TRUE(waitFor([&] { return nextCalls.load() >= callsAfterTheClose + 20; }));
    EXPECT_FALSE(next->hasFailed()) << next->failure().text.toStdString();
    next->release();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
