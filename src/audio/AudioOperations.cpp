#include "AudioOperations.h"

#include "AppSettings.h"
#include "AudioInterfaces.h"
#include "AudioStream.h"
#include "EffectChain.h"
#include "PlotFeed.h"
#include "SampleRates.h"
#include "WaveStream.h"

#include <QFile>
#include <QRegExp>
#include <QSemaphore>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include <unistd.h>

static_assert(std::atomic<int>::is_always_lock_free, "the callback reads the state without a lock");
static_assert(std::atomic<float>::is_always_lock_free, "the callback reads the gain without a lock");
static_assert(std::atomic<bool>::is_always_lock_free, "the callback reads the bypass without a lock");
static_assert(std::atomic<qint64>::is_always_lock_free, "the callback notes its longest gap without a lock");

namespace {

constexpr int InitialAccumulatorLength = 4096;

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 monotonicMs()
{
    return monotonicNs() / 1000000;
}

// A sample that is not a number or infinite would reach the device as a burst at full scale
// (or worse, for the driver): it becomes silence. Tested on the bits, which no floating-point
// optimisation may assume away.
inline float finiteOrSilence(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7f800000u) == 0x7f800000u ? 0.0f : v;
}

// The WAV streams of the file modes. One engine exists per process; the streams are opened on
// the GUI thread inside the starts and read or written by the callback while the stream runs.
struct FileModeState
{
    WaveStream *input = nullptr;
    WaveStream *output = nullptr;
    std::int64_t inputFileBytes = 1;
    std::int64_t bytesConsumed = 0;
    bool readerClosed = true;
    bool writerClosed = true;
    // The output file's name as the system takes it, encoded once at creation, so that the
    // callback can remove a failed recording without building strings.
    QByteArray outputPath;
};

FileModeState fileState;

void freeInputStream()
{
    freeWaveStream(fileState.input);
    fileState.input = nullptr;
}

void freeOutputStream()
{
    freeWaveStream(fileState.output);
    fileState.output = nullptr;
}

float progressOf(std::int64_t consumed, std::int64_t total)
{
    return static_cast<float>(static_cast<double>(consumed) / static_cast<double>(total));
}

} // namespace

bool isWaveFileName(const QString &name)
{
    return QRegExp(QStringLiteral(".+\\.wav$"), Qt::CaseInsensitive).indexIn(name) != -1;
}

AudioOperations::AudioOperations()
    : QThread(nullptr)
    , streamLock(new QSemaphore(1))
    , inputAccumulator(new float[InitialAccumulatorLength]())
    , outputAccumulator(new float[InitialAccumulatorLength]())
{
    accumulatorLength = InitialAccumulatorLength;
    streamWatch = new QTimer(this);
    streamWatch->setInterval(StreamWatchMs);
    connect(streamWatch, &QTimer::timeout, this, [this] { watchStream(); });
    // Always through the event queue, also when a failed start emits on this thread: the
    // stopped stream is closed only after the stop has been reported.
    connect(this, &AudioOperations::audioStop, this, [this] { closeStoppedStream(); }, Qt::QueuedConnection);
}

AudioOperations::~AudioOperations()
{
    state = Stopped;
    bool timedOut = false;
    acquireStream(&timedOut);
    // closeAudio may still have to return the resource of a stream whose driver went silent,
    // so the semaphore outlives it.
    closeAudio();
    delete streamLock;
    streamLock = nullptr;
    delete[] inputAccumulator;
    delete[] outputAccumulator;
}

bool AudioOperations::acquireStream(bool *timedOut)
{
    *timedOut = false;
    // A running stream's stop path gives the resource back at its next callback: that is
    // waited for while callbacks still come, but never for a server that stopped answering.
    const qint64 periodMs = streamSampleRate > 0 ? 1000LL * std::max(bufferSize, 1) / streamSampleRate : 0;
    const qint64 patience = std::max<qint64>(StopWaitMs, 4 * periodMs);
    const qint64 began = monotonicMs();
    unsigned int seen = callbackCount.load(std::memory_order_relaxed);
    qint64 seenAt = began;
    for (;;) {
        if (streamLock->tryAcquire(1, 5))
            return true;
        const qint64 now = monotonicMs();
        const unsigned int count = callbackCount.load(std::memory_order_relaxed);
        if (count != seen) {
            seen = count;
            seenAt = now;
        }
        if (now - began >= StreamWaitMs || now - seenAt > patience)
            break;
    }
    // The running stream's last callback never came: the driver stopped calling back. Letting
    // the stream go ends it for good and hands its resource back.
    *timedOut = true;
    closeAudio();
    return streamLock->tryAcquire(1, 0);
}

bool AudioOperations::startProcessing()
{
    state = Stopped;
    bool timedOut = false;
    const bool held = acquireStream(&timedOut);
    errorCode = NoError;
    streamErrorText.clear();
    serverFault = ServerFault::None;
    streamLost = false;

    if (timedOut || !held) {
        errorCode = StreamOpenError;
        streamErrorText = QStringLiteral("the previous stream did not stop");
        if (held)
            notifyStop();
        else
            emit audioStop();
        emit throwErrorSignal();
        return false;
    }

    inputFileName = QString();
    outputFileName = QString();

    bool result = false;
    if (isWaveFileName(inputFileName) && outputFileName.isEmpty()) {
        recordInput = false;
        result = startFilePlayback();
    } else if (inputFileName.isEmpty() && outputFileName.isEmpty()) {
        recordInput = false;
        result = startLive();
    } else if (inputFileName.isEmpty() && isWaveFileName(outputFileName)) {
        recordInput = true;
        result = startLive();
    } else {
        notifyStop();
        result = false;
    }

    if (errorCode != NoError)
        emit throwErrorSignal();
    return result;
}

void AudioOperations::failStart()
{
    state = Stopped;
    streamLock->release();
    emit audioStop();
}

bool AudioOperations::startLive()
{
    closeAudio();
    plotsEnabled = true;

    if (sampleRate < 1) {
        failStart();
        return false;
    }

    streamSampleRate = sampleRate;
    prepareChain();

    if (recordInput) {
        outputFilePending = true;
        if (writeOutputFile(inputAccumulator, 0) < 1) {
            closeAudio();
            recordInput = false;
            failStart();
            return false;
        }
    }

    if (audioCallback(nullptr, nullptr, 0, 0.0, 0, this) < 1) {
        closeAudio();
        failStart();
        return false;
    }

    if (effectChain)
        effectChain->reset();

    return openAndStartStream(true);
}

void AudioOperations::prepareChain()
{
    // bufferSize still holding the size the driver granted at the last start means the owner
    // has not configured another since: the block comes from the configured buffer, or from the
    // granted one where that is larger (a larger block the shifters can take is no loss).
    if (grantedBufferSize > 0 && bufferSize == grantedBufferSize)
        configuredBufferSize = std::max(configuredBufferSize, grantedBufferSize);
    else
        configuredBufferSize = bufferSize;
    const int chainBuffer = configuredBufferSize;

    blockSize = chainBuffer;
    if (effectChain) {
        effectChain->bufferSize = chainBuffer;
        effectChain->sampleRate = streamSampleRate;
        if (effectChain->algorithm == EffectChain::TimeDomain || effectChain->algorithm == EffectChain::FrequencyDomain)
            effectChain->configure(effectChain->algorithm);
    }

    currentGain = targetGain.load(std::memory_order_relaxed);
    blockSize = effectChain ? effectChain->frameSize : 0;
    gainStep = rampStep(std::max(blockSize, chainBuffer));
}

float AudioOperations::rampStep(int framesPerCallback) const
{
    return static_cast<float>(static_cast<double>(framesPerCallback) * 1000.0
                              / (static_cast<double>(gainRampMs) * streamSampleRate));
}

bool AudioOperations::openAndStartStream(bool withInput)
{
    missingDevice.clear();
    serverRate = 0;
    unlinkedPort.clear();
    watchBacklog = false;
    lastCallNs = 0;
    firstGapPassed = false;
    longestGapNs = 0;
    stopAskedMs = 0;

    StreamRequest request;
    request.output = {outputDeviceName, outputDeviceId, outputChannels, outputDeviceServerId};
    if (withInput)
        request.input = {inputDeviceName, inputDeviceId, inputChannels, inputDeviceServerId};
    request.sampleRate = streamSampleRate;
    const int requestedFrames = std::max(blockSize, configuredBufferSize);
    request.frames = static_cast<unsigned int>(requestedFrames);
    request.numberOfBuffers = numberOfBuffers;
    request.callback = &AudioOperations::audioCallback;
    request.userData = this;

    audio = AudioInterfaces::createStream(apiNumber);
    StreamFailure why;
    // A live stream without an input channel would open as an output alone.
    bool opened = false;
    if (withInput && inputChannels < 1)
        why.text = QStringLiteral("invalid device, channel count or sample rate");
    else
        opened = audio->open(request, &why);
    if (opened) {
        const bool renumbered = request.output.id != outputDeviceId || request.output.serverId != outputDeviceServerId
            || (withInput && (request.input.id != inputDeviceId || request.input.serverId != inputDeviceServerId));
        outputDeviceId = request.output.id;
        outputDeviceServerId = request.output.serverId;
        if (withInput) {
            inputDeviceId = request.input.id;
            inputDeviceServerId = request.input.serverId;
        }
        if (renumbered)
            emit deviceNumbersChanged();
        // The stream reports the buffer it granted, which bufferSize keeps for the next
        // start. The block stays the chain's: a driver with a fixed period (JACK) may grant far
        // less than asked, and the block for the configured buffer still runs, over several
        // calls.
        const unsigned int frames = request.frames;
        bufferSize = static_cast<int>(frames);
        grantedBufferSize = bufferSize;
        if (!prepareAccumulators(frames)) {
            why.text = QStringLiteral("the driver granted a buffer of %1 frames").arg(frames);
            opened = false;
        }
        // The gain moves once a callback, and each callback brings the granted buffer: the
        // ramp takes gainRampMs for a full-scale change in real time, whatever was granted.
        if (static_cast<int>(frames) != requestedFrames)
            gainStep = rampStep(static_cast<int>(frames));
    }
    if (!opened) {
        errorCode = StreamOpenError;
        streamErrorText = why.text;
        missingDevice = why.missingDevice;
        serverRate = why.serverRate;
        serverFault = why.server;
        serverName = why.serverName;
        closeAudio();
        notifyStop();
        return false;
    }
    watchBacklog = withInput && AudioInterfaces::queuesLateInput(apiNumber) && !audio->keepsItsDelay();
    state = Running;

    stopPathRan = false;
    streamHeld = true;
    // The stream's time begins as it starts: its input is recorded from then on.
    pace.reset(monotonicNs(), callbackCount.load(std::memory_order_relaxed), streamSampleRate, bufferSize,
               numberOfBuffers, watchBacklog);
    if (!audio->start(&why)) {
        errorCode = StreamStartError;
        streamErrorText = why.text;
        unlinkedPort = why.port;
        serverFault = why.server;
        // A stop path that already ran has returned the resource itself.
        const bool stillHeld = streamHeld.exchange(false);
        closeAudio();
        if (stillHeld)
            notifyStop();
        return false;
    }
    watchedCount = callbackCount.load(std::memory_order_relaxed);
    startedCount = watchedCount;
    lastCallbackSeenMs = monotonicMs();
    streamWatch->start();
    return true;
}

void AudioOperations::watchStream()
{
    publishProgress();
    if (!streamHeld.load() || stopPathRan.load()) {
        if (state.load() == Stopped && !streamHeld.load())
            streamWatch->stop();
        return;
    }
    // Callbacks still coming? A driver period can be long, so the wait allows several.
    const unsigned int count = callbackCount.load(std::memory_order_relaxed);
    const qint64 now = monotonicMs();
    if (count != watchedCount) {
        watchedCount = count;
        lastCallbackSeenMs = now;
    }
    const qint64 periodMs = streamSampleRate > 0 ? 1000LL * bufferSize / streamSampleRate : 0;

    // A stop the GUI asked for, which no callback has come to carry out: the server froze.
    // Letting the stream go returns its resource and reports the stop.
    if (state.load() == Stopped) {
        if (stopAskedMs == 0)
            stopAskedMs = now;
        if (now - stopAskedMs > std::max<qint64>(StopWaitMs, 4 * periodMs) && now - lastCallbackSeenMs > 2 * periodMs)
            closeAudio();
        return;
    }

    // What the stream found itself first: a server that went away also stops the callbacks.
    if (audio && audio->hasFailed()) {
        reportLostStream(audio->failure());
        return;
    }
    const qint64 silentFor = now - lastCallbackSeenMs;
    const int waitMs = count == startedCount ? FirstCallbackWaitMs : StreamWaitMs;
    if (silentFor > std::max<qint64>(waitMs, 8 * periodMs)) {
        StreamFailure why;
        why.text = QStringLiteral("the audio interface stopped calling back");
        why.server = ServerFault::Silent;
        reportLostStream(why);
        return;
    }
    const qint64 gap = longestGapNs.exchange(0);
    const StreamPace::Verdict verdict = pace.look(monotonicNs(), count, watchBacklog ? gap : 0);
    if (verdict == StreamPace::Verdict::Backlogged) {
        reopenStream();
        return;
    }
    if (verdict == StreamPace::Verdict::Racing) {
        StreamFailure why;
        why.text = QStringLiteral("the audio interface called back far faster than real time");
        reportLostStream(why);
    }
}

void AudioOperations::reportLostStream(const StreamFailure &why)
{
    // The stream ended under the running engine (its server died, a device went away): let it
    // go, which returns the stream's resource and reports the stop, then report why. A device
    // that left reads as one that cannot be opened, with its name.
    errorCode = why.missingDevice.isEmpty() ? StreamStartError : StreamOpenError;
    streamErrorText = why.text;
    missingDevice = why.missingDevice;
    serverFault = why.server;
    streamLost = true;
    closeAudio();
    emit throwErrorSignal();
}

bool AudioOperations::reopenStream()
{
    // Letting the stream go ends its callbacks, so nothing runs the callback meanwhile; the
    // callback's state (accumulators, chain, recording) carries over to the new stream.
    if (audio) {
        audio->release();
        audio = nullptr;
    }
    // Its own stop path ran meanwhile and has reported the stop.
    if (stopPathRan.load() || !streamHeld.load())
        return false;
    // The callback asked for the stop (a recording that failed): the stream ends here.
    if (state.load() != Running) {
        closeAudio();
        return false;
    }
    // The stream's resource of streamLock passes to the new stream; a failed open gives it
    // back and reports the stop, as a failed start does.
    streamHeld = false;
    if (openAndStartStream(true))
        return true;
    // To the user the running stream is lost, as when its server dies.
    streamLost = true;
    emit throwErrorSignal();
    return false;
}

void AudioOperations::publishProgress()
{
    const float progress = fileProgress.load(std::memory_order_relaxed);
    if (progress == publishedProgress)
        return;
    publishedProgress = progress;
    emit percentageChanged(progress);
}

void AudioOperations::closeStoppedStream()
{
    // Only a stream whose own stop path has run: a start that came in between has opened a
    // new one, which runs on.
    if (!stopPathRan.load() || streamHeld.load())
        return;
    if (audio) {
        // Reports the closed reader's progress (0) as well.
        closeAudio();
    } else {
        streamWatch->stop();
        publishedProgress = fileProgress.load(std::memory_order_relaxed);
        emit percentageChanged(publishedProgress);
    }
}

bool AudioOperations::prepareAccumulators(unsigned int grantedFrames)
{
    if (grantedFrames == 0 || grantedFrames > MaxDriverFrames)
        return false;
    // Unprocessed input stays below one block plus one buffer, and processed output below one
    // block plus two buffers (a buffer that is not a multiple of the block plays silence once
    // and then runs one buffer behind).
    const int needed = std::max(blockLength, 0) + 2 * static_cast<int>(grantedFrames);
    if (needed > accumulatorLength) {
        delete[] inputAccumulator;
        delete[] outputAccumulator;
        inputAccumulator = new float[static_cast<size_t>(needed)]();
        outputAccumulator = new float[static_cast<size_t>(needed)]();
        accumulatorLength = needed;
    }
    if (blockLength > 0)
        frameLimit = static_cast<unsigned int>((accumulatorLength - blockLength) / 2);
    return true;
}

bool AudioOperations::startFilePlayback()
{
    closeAudio();
    plotsEnabled = true;
    inputFilePending = true;
    if (readInputFile(inputAccumulator, blockSize) < 1) {
        closeAudio();
        failStart();
        return false;
    }

    // The chain runs at the file's rate, which the interface was checked to offer.
    prepareChain();
    recordInput = false;

    if (audioCallback(nullptr, nullptr, 0, 0.0, 0, this) < 1) {
        closeAudio();
        failStart();
        return false;
    }

    if (effectChain)
        effectChain->reset();

    return openAndStartStream(false);
}

int AudioOperations::readInputFile(float *out, int frames)
{
    if (!out) {
        freeInputStream();
        fileState.readerClosed = true;
        fileProgress.store(0.0f, std::memory_order_relaxed);
        return 0;
    }

    if (inputFilePending) {
        // Opening: on the GUI thread, inside the start.
        inputFilePending = false;
        fileState.readerClosed = false;
        freeInputStream();
        if (!isWaveFileName(inputFileName)) {
            errorCode = InputFormatError;
            readInputFile(nullptr, 0);
            publishProgress();
            return 0;
        }
        fileState.bytesConsumed = 0;
        fileState.inputFileBytes = std::max<std::int64_t>(QFile(inputFileName).size(), 1);
        // The name keeps the platform's own separators.
        fileState.input = new WaveStream;
        if (!fileState.input->openRead(inputFileName) || !fileState.input->readerHeader
            || fileState.input->readerHeader->sampleRate == 0) {
            errorCode = WaveReadError;
            readInputFile(nullptr, 0);
            publishProgress();
            return 0;
        }
        const WaveHeader &header = *fileState.input->readerHeader;
        // Where the samples begin: 44 bytes in a canonical file, more behind other chunks.
        fileState.bytesConsumed += fileState.input->readerDataOffset();
        streamSampleRate = static_cast<int>(std::min<std::uint32_t>(header.sampleRate, INT32_MAX));
        inputFrameBytes = header.channels * header.bitsPerSample / 8;
        const int api = settings ? settings->apiNumber : apiNumber;
        if (!isSampleRateSupported(api, streamSampleRate)) {
            errorCode = FileSampleRateError;
            readInputFile(nullptr, 0);
            publishProgress();
            return 0;
        }
        fileProgress.store(progressOf(fileState.bytesConsumed, fileState.inputFileBytes), std::memory_order_relaxed);
        publishProgress();
        return 1;
    }

    if (fileState.readerClosed || !fileState.input)
        return 0;

    // From here on the callback thread: the stream reads from its file, allocates nothing,
    // and leaves the progress for the GUI thread to publish (a queued signal would allocate).
    int n = fileState.input->read(out, frames);
    if (n <= 0) {
        readInputFile(nullptr, 0);
        n = 0;
    } else {
        fileState.bytesConsumed += static_cast<std::int64_t>(n) * inputFrameBytes;
    }
    fileProgress.store(progressOf(fileState.bytesConsumed, fileState.inputFileBytes), std::memory_order_relaxed);
    return n;
}

int AudioOperations::writeOutputFile(float *samples, int count)
{
    if (!samples) {
        freeOutputStream();
        fileState.writerClosed = true;
        outputFilePending = true;
        return 0;
    }

    if (outputFilePending) {
        // Creating: on the GUI thread, inside the start.
        fileState.writerClosed = false;
        outputFilePending = false;
        freeOutputStream();
        if (!isWaveFileName(outputFileName)) {
            errorCode = OutputExtensionError;
            writeOutputFile(nullptr, 0);
            return 0;
        }
        fileState.outputPath = QFile::encodeName(outputFileName);
        fileState.output = new WaveStream;
        if (!fileState.output->openWrite(outputFileName, streamSampleRate)) {
            errorCode = WaveWriteError;
            writeOutputFile(nullptr, 0);
            return 0;
        }
        return std::max(blockSize, 1);
    }

    if (count > 0 && !fileState.writerClosed && fileState.output && fileState.output->isWriting()) {
        if (fileState.output->write(samples, count))
            return count;
        // A recording that reached the largest size a WAV file can describe is complete and
        // kept; any other failure leaves a file that cannot be trusted, which goes.
        const bool full = fileState.output->isWriterFull();
        writeOutputFile(nullptr, 0);
        if (!full)
            ::unlink(fileState.outputPath.constData());
        return 0;
    }
    return 0;
}

bool AudioOperations::probeDevices(int outputDeviceId, int outputChannels, int inputDeviceId, int inputChannels,
                                   int rate, unsigned int bufferFrames, int buffers, int api,
                                   const QString &outputName, const QString &inputName,
                                   const QString &outputServerId, const QString &inputServerId)
{
    if (state != Stopped)
        return false;
    bool timedOut = false;
    if (!acquireStream(&timedOut))
        return false;
    closeAudio();

    streamErrorText.clear();
    serverRate = 0;
    missingDevice.clear();
    serverFault = ServerFault::None;
    serverName.clear();
    StreamRequest request;
    request.output = {outputName, outputDeviceId, outputChannels, outputServerId};
    request.input = {inputName, inputDeviceId, inputChannels, inputServerId};
    request.sampleRate = rate;
    request.frames = bufferFrames;
    request.numberOfBuffers = buffers;
    request.callback = &AudioOperations::audioCallback;
    request.userData = this;
    // An input without channels would make an output-only stream: no duplex device to test.
    bool opened = false;
    if (inputChannels >= 1) {
        AudioStream *probe = AudioInterfaces::createStream(api);
        StreamFailure why;
        opened = probe->open(request, &why);
        streamErrorText = why.text;
        serverRate = why.serverRate;
        missingDevice = why.missingDevice;
        serverFault = why.server;
        serverName = why.serverName;
        probe->release();
    } else {
        streamErrorText = QStringLiteral("invalid device, channel count or sample rate");
    }
    streamLock->release();
    return opened;
}

void AudioOperations::closeAudio()
{
    if (audio) {
        // No callback runs once it returns; the stream itself closes on a thread of its own.
        audio->release();
        audio = nullptr;
    }
    // A stream that never reached its stop path (the driver went silent, or it was closed
    // while a stop was pending) can call back no more: its resource comes back here.
    const bool orphaned = streamHeld.exchange(false);
    state = Stopped;
    stopAskedMs = 0;

    streamWatch->stop();

    // The stream is gone, so the callback can no longer touch the WAV streams.
    freeInputStream();
    fileState.readerClosed = true;
    fileProgress.store(0.0f, std::memory_order_relaxed);
    publishedProgress = 0.0f;
    emit percentageChanged(0.0f);
    fileState.writerClosed = true;
    freeOutputStream();
    outputFilePending = true;

    if (orphaned && streamLock) {
        streamLock->release();
        emit audioStop();
    }
}

void AudioOperations::notifyStop()
{
    state = Stopped;
    streamLock->release();
    emit audioStop();
}

int AudioOperations::audioCallback(void *outputBuffer, void *inputBuffer, unsigned int nFrames, double streamTime,
                                   RtAudioStreamStatus status, void *userData)
{
    Q_UNUSED(streamTime);
    Q_UNUSED(status);
    auto *self = static_cast<AudioOperations *>(userData);
    if (!outputBuffer && !inputBuffer) {
        if (nFrames == 0)
            return self->initialiseCallback();
        self->state.store(Stopped, std::memory_order_relaxed);
        return 1;
    }
    return self->processBuffers(static_cast<float *>(outputBuffer), static_cast<const float *>(inputBuffer), nFrames);
}

int AudioOperations::initialiseCallback()
{
    blockLength = effectChain ? effectChain->frameSize : 0;
    if (blockLength > 0) {
        const size_t n = static_cast<size_t>(std::min(blockLength, accumulatorLength));
        std::fill(inputAccumulator, inputAccumulator + n, 0.0f);
        std::fill(outputAccumulator, outputAccumulator + n, 0.0f);
    }
    fileMode = !inputFileName.isEmpty();
    audioCallback(nullptr, nullptr, static_cast<unsigned int>(-1), 0.0, 0, this);
    inputFill = 0;
    outputFill = 0;
    fileEnded = false;
    fileFramesLeft = 0;
    inputStride = std::max(inputChannels, 1);
    outputStride = std::max(outputChannels, 1);
    // A block the accumulators cannot hold twice over is no block the engine can run.
    if (blockLength > 0 && blockLength * 2 > accumulatorLength)
        blockLength = 0;
    frameLimit = blockLength > 0 ? static_cast<unsigned int>((accumulatorLength - blockLength) / 2) : 0;
    if (blockLength > 0)
        state.store(Running, std::memory_order_relaxed);
    else
        errorCode = EffectError;
    // From here on the GUI thread publishes the progress of a file that the callback reads.
    publishedProgress = fileProgress.load(std::memory_order_relaxed);
    stopPathRan = false;
    streamWatch->start();
    return 1;
}

int AudioOperations::processBuffers(float *output, const float *input, unsigned int nFrames)
{
    const unsigned int outputSamples = nFrames * static_cast<unsigned int>(outputStride);
    callbackCount.fetch_add(1, std::memory_order_relaxed);
    if (watchBacklog.load(std::memory_order_relaxed)) {
        // The vDSO serves this clock without a system call.
        const qint64 now = monotonicNs();
        // The first gap is the server delivering a new stream's first input, which may take a
        // while (a sink waking up) and queues nothing.
        if (firstGapPassed && now - lastCallNs > longestGapNs.load(std::memory_order_relaxed))
            longestGapNs.store(now - lastCallNs, std::memory_order_relaxed);
        firstGapPassed = lastCallNs != 0;
        lastCallNs = now;
    }

    // Once the stream has ended it only plays silence until the GUI thread stops and closes
    // it. Asking RtAudio to stop from here (a result of 1) would make it drain and stop the
    // stream on a detached thread of its own, which races with the GUI thread deleting the
    // stream: with JACK both then talk to the server at once and can wait on each other
    // for ever.
    if (stopPathRan.load(std::memory_order_relaxed)) {
        if (output)
            std::fill(output, output + outputSamples, 0.0f);
        return 0;
    }
    const int s = state.load(std::memory_order_relaxed);
    if (s == Stopped || blockLength <= 0) {
        stopPath();
        if (output)
            std::fill(output, output + outputSamples, 0.0f);
        return 0;
    }

    // A buffer larger than the one the accumulators were sized for cannot be held: silence
    // rather than writing past them.
    if (nFrames > frameLimit) {
        if (output)
            std::fill(output, output + outputSamples, 0.0f);
        return 0;
    }

    const float target = targetGain.load(std::memory_order_relaxed);
    if (target > currentGain)
        currentGain += std::min(target - currentGain, gainStep);
    if (target < currentGain)
        currentGain -= std::min(currentGain - target, gainStep);

    const unsigned int p0 = inputFill;
    if (!fileMode) {
        float *to = inputAccumulator + p0;
        if (input) {
            const float *from = input;
            for (unsigned int i = 0; i < nFrames; ++i, from += inputStride)
                to[i] = *from;
        } else {
            std::fill(to, to + nFrames, 0.0f);
        }
        inputFill += nFrames;
    } else {
        // The input comes from the WAV file in whole blocks, read only while the queued output
        // and the unprocessed input do not yet cover this buffer: a block larger than the
        // buffer is read once every few callbacks, and the accumulators never hold more than
        // one buffer and one block. At the file's end its last block is padded with silence as
        // far as this buffer needs, and the callback that plays the file's last sample ends the
        // stream at the next one.
        const unsigned int block = static_cast<unsigned int>(blockLength);
        while (!fileEnded && outputFill + inputFill < nFrames) {
            const int r = readInputFile(inputAccumulator + inputFill, blockLength);
            if (r >= blockLength) {
                inputFill += block;
                continue;
            }
            const unsigned int got = r > 0 ? static_cast<unsigned int>(r) : 0u;
            fileEnded = true;
            fileFramesLeft = outputFill + inputFill + got;
            const unsigned int covered = std::max(inputFill + got, nFrames - outputFill);
            const unsigned int padded = (covered + block - 1) / block * block;
            std::fill(inputAccumulator + inputFill + got, inputAccumulator + padded, 0.0f);
            inputFill = padded;
        }
        if (fileEnded) {
            if (fileFramesLeft <= nFrames)
                state.store(Stopped, std::memory_order_relaxed);
            else
                fileFramesLeft -= nFrames;
        }
    }

    if (s == Running && plots)
        plots->feedSamples(inputFill - p0, inputAccumulator + p0, currentGain);

    if (recordInput) {
        if (writeOutputFile(inputAccumulator + p0, static_cast<int>(nFrames)) != static_cast<int>(nFrames)) {
            state.store(Stopped, std::memory_order_relaxed);
            if (output)
                std::fill(output, output + outputSamples, 0.0f);
            return 0;
        }
    }

    const unsigned int block = static_cast<unsigned int>(blockLength);
    unsigned int k = 0;
    while (inputFill >= block) {
        effectChain->process(inputAccumulator + k, outputAccumulator + outputFill,
                             bypass.load(std::memory_order_relaxed));
        outputFill += block;
        inputFill -= block;
        k += block;
    }

    if (outputFill < nFrames) {
        if (output)
            std::fill(output, output + outputSamples, 0.0f);
    } else {
        if (output) {
            const float gain = currentGain;
            float *to = output;
            for (unsigned int i = 0; i < nFrames; ++i) {
                const float v = finiteOrSilence(outputAccumulator[i] * gain);
                for (int c = 0; c < outputStride; ++c)
                    *to++ = v;
            }
        }
        outputFill -= nFrames;
        if (outputFill != 0)
            std::memmove(outputAccumulator, outputAccumulator + nFrames, sizeof(float) * outputFill);
    }

    if (inputFill != 0 && k > 0)
        std::memmove(inputAccumulator, inputAccumulator + k, sizeof(float) * inputFill);
    return 0;
}

void AudioOperations::stopPath()
{
    audioCallback(nullptr, nullptr, static_cast<unsigned int>(-1), 0.0, 0, this);
    // The last call of the stream: the files are closed here, on the callback thread, so that a
    // recording is complete (its header written) by the time the stop reaches the GUI.
    freeInputStream();
    fileState.readerClosed = true;
    fileProgress.store(0.0f, std::memory_order_relaxed);
    fileState.writerClosed = true;
    freeOutputStream();
    outputFilePending = true;
    state.store(Stopped, std::memory_order_relaxed);
    stopPathRan = true;
    if (streamHeld.exchange(false))
        streamLock->release();
    emit audioStop();
}
