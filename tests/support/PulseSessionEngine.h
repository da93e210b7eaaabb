#pragma once
// The engine as a clinician sets it up for a session on a PulseSessionRig: the microphone and
// the headphones by name, the delay slider at 40 ms, pitch 0, half volume.
//
// Link with kalvoro_audio; a QCoreApplication must exist.

#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "CountingFeed.h"
#include "EffectChain.h"
#include "PulseSessionRig.h"
#include "PulseStream.h"
#include "TestWaits.h"

#include <QSemaphore>
#include <QString>

class PulseSessionEngine
{
public:
    struct Settings
    {
        int algorithm = EffectChain::FrequencyDomain;
        bool bypass = true;
        int buffer = 512;
        int buffers = 3;
    };

    PulseSessionEngine(const PulseSessionRig &rig, const Settings &s)
    {
        chain.sampleRate = rig.rate;
        chain.bufferSize = s.buffer;
        chain.minDelayMs = 40.0f;
        chain.maxDelayMs = 200.0f;
        chain.delayMs = 40.0f;
        chain.configure(s.algorithm);
        chain.setPitch(0);
        engine.effectChain = &chain;
        engine.plots = &feed;
        engine.apiNumber = AudioInterfaces::Desktop;
        engine.inputDeviceId = pulseDevice(rig.inputDevice().toStdString());
        engine.outputDeviceId = pulseDevice(PulseSessionRig::Headphones);
        engine.inputDeviceName = rig.inputDevice();
        engine.outputDeviceName = QString::fromLatin1(PulseSessionRig::Headphones);
        engine.inputChannels = 1;
        engine.outputChannels = 2;
        engine.sampleRate = rig.rate;
        engine.bufferSize = s.buffer;
        engine.numberOfBuffers = s.buffers;
        engine.targetGain = 0.5f;
        engine.bypass = s.bypass;
    }

    ~PulseSessionEngine() { stop(); }

    PulseSessionEngine(const PulseSessionEngine &) = delete;
    PulseSessionEngine &operator=(const PulseSessionEngine &) = delete;

    // False, with the reason in why, when the devices are not listed or the stream did not
    // start.
    bool start(QString *why)
    {
        if (engine.inputDeviceId < 0 || engine.outputDeviceId < 0) {
            *why = QStringLiteral("the devices are not listed");
            return false;
        }
        if (!engine.startProcessing()) {
            *why = QStringLiteral("the stream did not start: ") + engine.streamErrorText;
            return false;
        }
        return true;
    }

    bool running() const { return engine.state.load() == AudioOperations::Running; }

    // The stream's counts so far (empty when it is not the desktop interface's stream).
    PulseStream::Counts counts() const
    {
        if (auto *stream = dynamic_cast<PulseStream *>(engine.audio))
            return stream->counts();
        return {};
    }

    // Stops the stream and waits until the engine let it go.
    void stop()
    {
        engine.state = AudioOperations::Stopped;
        waitFor([&] { return engine.streamLock->available() == 1; }, 5000);
    }

    EffectChain chain;
    CountingFeed feed;
    AudioOperations engine;
};
