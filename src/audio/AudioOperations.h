#pragma once
// The audio engine: the one object through which the program opens, starts, test-opens and
// closes the sound stream, and whose static callback does the real-time work on the driver's
// thread.
//
// Every operation here runs on the GUI thread. The callback runs on the stream's thread
// (AudioStream: RtAudio's, or the desktop interface's own) and talks back only through queued
// signals. Derived from QThread only to be a QObject with signals;
// the thread is never started.
//
// streamLock (one resource) is held while a stream may run: a start or a device test takes it,
// the callback's stop path or a failed start gives it back. The wait for it is bounded, so a
// driver that stops calling back (the server died, the device vanished) cannot hang a start,
// the options dialog or the destructor.
//
// A GUI-thread timer watches the running stream: when the callbacks stop coming (the server
// died or froze), come far faster than real time (StreamPace) or the stream reports that it
// failed (its server went away, a device left), the engine lets the stream go, reports the stop
// (audioStop()) and the stream error (throwErrorSignal()), all on the GUI thread. Letting a
// stream go never waits for its server (AudioStream::release), so a frozen or dead server cannot
// hold the window, nor the stop, nor the end of the program.
//
// The devices are opened by the names the settings keep, wherever the interface lists them
// now; a device that is not there fails the start with StreamOpenError and its name in
// missingDevice, and one that leaves under a running stream ends it the same way. A device
// found at another number is opened there, and deviceNumbersChanged() tells the owner.
//
// The desktop interface's stream keeps the heard delay itself (PulseStream). On an interface
// that records into a queue of its own through RtAudio, the watch keeps it instead: the
// callback notes the longest gap between two of its calls (a monotonic clock read, which Linux
// serves from the vDSO without entering the kernel), and StreamPace judges from it and from the
// callbacks' frames against real time whether input has queued up behind a stall; the engine
// then reopens the stream, which starts with empty queues: a short dropout, and the delay of a
// fresh start.
//
// The same timer publishes the file modes' progress, which the callback only stores in an
// atomic, as percentageChanged(). After the callback's stop path the GUI thread lets the
// stopped stream go, so that a stopped engine holds no device.

#include <QString>
#include <QThread>

#include "AudioStream.h"
#include "StreamPace.h"

#include <RtAudio.h>

#include <atomic>

class AppOptions;
class AppSettings;
class EffectChain;
class PlotFeed;
class QSemaphore;
class QTimer;

class AudioOperations : public QThread
{
    Q_OBJECT

public:
    enum State { Stopped = 0, Running = 2 };

    enum Error {
        NoError = 0,
        OutputExtensionError = 1,
        WaveReadError = 2,
        WaveWriteError = 3,
        StreamOpenError = 4,
        StreamStartError = 5,
        InvalidFileError = 6,
        InputFormatError = 7,
        OutputFormatError = 8,
        EffectError = 9,
        FileSampleRateError = 10,
        SameFilesError = 11
    };

    // How long a start, a device test or the destructor waits for the running stream's last
    // callback before it closes the stream itself.
    static constexpr int StreamWaitMs = 2000;

    // The largest driver buffer, in frames, the engine accepts; the accumulators are sized for
    // the granted buffer before the stream starts.
    static constexpr unsigned int MaxDriverFrames = 8192;

    // How often the GUI thread looks at the running stream and its progress.
    static constexpr int StreamWatchMs = 50;

    // How long a started stream may take to its first callback before it counts as lost. A
    // device that was idle may still be playing out the long latency it had, up to two seconds
    // on PulseAudio, before the stream's own reaches it; after the first callback the wait is
    // StreamWaitMs.
    static constexpr int FirstCallbackWaitMs = 5000;

    // A stop the GUI asked for that no callback has carried out after this long (its server
    // froze) is carried out by letting the stream go.
    static constexpr int StopWaitMs = 250;

    AudioOperations();
    ~AudioOperations() override;

    AudioOperations(const AudioOperations &) = delete;
    AudioOperations &operator=(const AudioOperations &) = delete;

    // The start entry: live feedback on the configured devices. Returns whether a stream was
    // started; on failure errorCode says why (and throwErrorSignal() has been emitted when it
    // is set).
    bool startProcessing();
    bool startLive();
    bool startFilePlayback();

    // Test-opens a duplex stream with these parameters and closes it again. With names, the
    // devices of those names (of those server names where given), wherever the interface lists
    // them now. A device it did not find is in missingDevice afterwards.
    bool probeDevices(int outputDeviceId, int outputChannels, int inputDeviceId, int inputChannels,
                      int sampleRate, unsigned int bufferFrames, int numberOfBuffers, int apiNumber,
                      const QString &outputName = QString(), const QString &inputName = QString(),
                      const QString &outputServerId = QString(), const QString &inputServerId = QString());

    // Lets the stream go (AudioStream::release), which stops and closes it.
    void closeAudio();

    void notifyStop();

    // WAV file modes: the input file read and the output file written by the callback.
    int readInputFile(float *out, int frames);
    int writeOutputFile(float *samples, int count);

    // The stream's callback, with RtAudio's signature; userData is the engine. Called by the
    // engine itself with both buffers null to initialise (nFrames 0) and to reset (nFrames the
    // largest unsigned value).
    static int audioCallback(void *outputBuffer, void *inputBuffer, unsigned int nFrames,
                             double streamTime, RtAudioStreamStatus status, void *userData);

    AppOptions *options = nullptr;
    AppSettings *settings = nullptr;
    EffectChain *effectChain = nullptr;
    PlotFeed *plots = nullptr;
    AudioStream *audio = nullptr;
    QSemaphore *streamLock;
    int bufferSize = 512;
    int numberOfBuffers = 3;
    int apiNumber = 6;
    int inputDeviceId = 0;
    int inputChannels = 1;
    int outputDeviceId = 0;
    int outputChannels = 2;
    // The devices' names as the settings keep them: a start opens the devices of these names
    // (the ids above are where they were last listed). Empty: the ids as they are.
    QString inputDeviceName;
    QString outputDeviceName;
    // The server's own names of the devices where the settings keep them: a start opens the
    // devices of these names and no other; empty, the devices of the names above.
    QString inputDeviceServerId;
    QString outputDeviceServerId;
    // The device a failed start did not find, or that left the running stream; empty otherwise.
    QString missingDevice;
    // The rate of a server that runs at one rate only (JACK) where a failed start or probe
    // asked for another; 0 otherwise.
    int serverRate = 0;
    // The device's port a failed start could not link to (JACK); empty otherwise.
    QString unlinkedPort;
    int sampleRate = 22050;
    int blockSize = 0;
    int streamSampleRate = 22050;
    int inputFrameBytes = 0;
    QString inputFileName;
    QString outputFileName;
    bool inputFilePending = true;
    bool outputFilePending = true;
    std::atomic<bool> bypass{false};
    bool plotsEnabled = true;
    float currentGain = 0.0f;
    std::atomic<float> targetGain{0.0f};
    float gainStep = 0.0f;
    float gainRampMs = 500.0f;
    float *inputAccumulator;
    float *outputAccumulator;
    int errorCode = NoError;
    std::atomic<int> state{Stopped};
    bool recordInput = false;

    // Length of each accumulator; 4096 unless a driver granted a buffer that needs more.
    int accumulatorLength = 4096;

    // Set while a started stream owns the resource of streamLock; whoever clears it (the
    // callback's stop path, or closeAudio for a stream whose driver went silent) gives the
    // resource back, so it is returned exactly once.
    std::atomic<bool> streamHeld{false};

    // The stream's text for the last failure of a start or a device test, for diagnostics.
    QString streamErrorText;

    // What the last failure told of the interface's server (none known, no server, gone,
    // stopped answering), and whether it was a running stream that was lost rather than a start
    // that failed: the window tells the user which. Both set with errorCode.
    ServerFault serverFault = ServerFault::None;
    bool streamLost = false;
    // What that server calls itself, where the failure told it.
    QString serverName;

    // Whether the stream's input may queue up behind a stall (live feedback on an interface
    // that queues late input), so that the callback notes the gaps between its calls. Set by
    // every start.
    std::atomic<bool> watchBacklog{false};

    // The file modes' progress (bytes of the input file consumed / its size), stored by
    // whichever thread reads the file; the GUI thread publishes it as percentageChanged().
    std::atomic<float> fileProgress{0.0f};

signals:
    void audioStop();
    void percentageChanged(float percentage);
    void throwErrorSignal();
    // A start found a named device at another number than inputDeviceId or outputDeviceId had,
    // or learnt the server's name of a device known by description only: the fields hold the
    // new numbers and names.
    void deviceNumbersChanged();

protected:
    void run() override {}

private:
    int initialiseCallback();
    int processBuffers(float *output, const float *input, unsigned int nFrames);
    void stopPath();
    bool acquireStream(bool *timedOut);
    bool prepareAccumulators(unsigned int grantedFrames);
    // Sets the chain up for the stream's rate and the buffer size, and the gain ramp with it.
    void prepareChain();
    // The gain step that makes a full-scale change take gainRampMs at that many frames a callback.
    float rampStep(int framesPerCallback) const;
    // Opens the prepared stream (with or without the input) and starts it; on a failure sets
    // the error code, closes everything and notifies the stop.
    bool openAndStartStream(bool withInput);
    void failStart();
    // The stream watch's look, on the GUI thread.
    void watchStream();
    void publishProgress();
    // Closes a stream whose stop path has run; queued behind audioStop().
    void closeStoppedStream();
    // The stream ended under the running engine: let it go and report why.
    void reportLostStream(const StreamFailure &why);
    // Reopens the running live stream on the same devices, keeping the engine running; false
    // when it could not (the stop and the error have then been reported).
    bool reopenStream();

    // The callback's state between calls, set by its initialisation.
    int blockLength = 0;
    unsigned int inputFill = 0;
    unsigned int outputFill = 0;
    bool fileMode = false;
    // File playback: set once the input file has ended, and then the frames of it still to be
    // played from the front of the queued output and input.
    bool fileEnded = false;
    unsigned int fileFramesLeft = 0;
    int inputStride = 1;
    int outputStride = 2;
    unsigned int frameLimit = 0;

    // Set by the stop path; the callback then plays silence until the GUI thread lets the
    // stream go.
    std::atomic<bool> stopPathRan{false};

    // The buffer the owner configured and the one the driver granted at the last start, which
    // bufferSize then holds: a grant shapes the accumulators and the driver buffer, never the
    // processing block.
    int configuredBufferSize = 0;
    int grantedBufferSize = 0;

    // Counted by every stream call; the stream watch sees from it whether callbacks still come.
    std::atomic<unsigned int> callbackCount{0};
    // With watchBacklog: the longest gap between two stream calls since the watch last took it
    // (ns), and the time of the last call, 0 before a stream's first.
    std::atomic<qint64> longestGapNs{0};
    qint64 lastCallNs = 0;
    bool firstGapPassed = false;
    unsigned int watchedCount = 0;
    // The count when the stream started: until it moves, the first callback is awaited.
    unsigned int startedCount = 0;
    qint64 lastCallbackSeenMs = 0;
    float publishedProgress = -1.0f;
    QTimer *streamWatch = nullptr;

    // When the GUI's stop request was first seen unanswered; 0 while none is.
    qint64 stopAskedMs = 0;
    StreamPace pace;
};

// True when the name ends in ".wav" (any case) after at least one character.
bool isWaveFileName(const QString &name);
