#pragma once
// A sound stream as the engine sees it: opened on the devices the settings name, started,
// watched for a failure, and let go.
//
// Which implementation stands behind a stored interface number is AudioInterfaces' choice
// (createStream): on Linux the desktop interface has a stream of its own on PulseAudio and the
// low-latency one on JACK; every other interface goes through RtAudio.
//
// Threads: open, start, failure and release are called on the GUI thread; the callback runs on
// the stream's own thread, once per buffer, with RtAudio's signature and the request's user
// data. hasFailed may be asked from any thread. No call here waits for the sound server beyond
// the bounded wait of open: a server that froze or died can neither hang a start nor the
// release of a running stream.

#include <RtAudio.h>

#include <QString>

// One side of a stream. The serverId is the server's own stable name of the device, the name
// its description (what the settings' name keys keep); the id is where the interface's listing
// had it when it was chosen. A stream opens the device of that serverId wherever the listing
// has it now (a stream that has no serverId of it: the device of that name), and writes the id
// and the serverId it found back.
struct StreamDevice
{
    QString name;
    int id = -1;
    int channels = 0;
    QString serverId;
};

struct StreamRequest
{
    StreamDevice output;
    // channels 0: a stream without input (file playback).
    StreamDevice input;
    int sampleRate = 0;
    // The frames of each callback: asked for, and what the interface granted after open.
    unsigned int frames = 0;
    int numberOfBuffers = 0;
    RtAudioCallback callback = nullptr;
    void *userData = nullptr;
};

// What a failure tells of the interface's sound server, which the user can mend (start it,
// restart it) where a failure of the device or the stream needs other settings.
enum class ServerFault {
    // The server answered, or nothing is known of it: the failure is the device's or the stream's.
    None,
    // There is no server to connect to.
    Absent,
    // The server went away under the stream (killed, or ended).
    Gone,
    // The server is there but stopped answering (frozen): the stream's callbacks stopped.
    Silent,
    // The server answers but has no default device at all: it has no devices, or (PipeWire)
    // no session manager runs, which makes the devices, keeps the defaults and links streams
    // to their devices.
    NoDefaults
};

// Why a stream could not be opened or ended under its owner.
struct StreamFailure
{
    QString text;
    // The name of the device that is not there (not listed at open, or gone while the stream
    // ran); empty for any other failure.
    QString missingDevice;
    // The rate of a server that runs at one rate only (JACK) where it is not the one asked for;
    // 0 for any other failure.
    int serverRate = 0;
    // The device's port (JACK's "client:port") that a link was asked for and never made: gone
    // since the listing, or the link refused. Empty for any other failure.
    QString port;
    ServerFault server = ServerFault::None;
    // What the server calls itself ("PulseAudio (on PipeWire 0.3.65)"), where it is known.
    QString serverName;
};

class AudioStream
{
public:
    virtual ~AudioStream() = default;

    // Opens the stream, not yet running; false with the reason when it cannot.
    virtual bool open(StreamRequest &request, StreamFailure *why) = 0;

    // Starts the opened stream; the callback comes from now on.
    virtual bool start(StreamFailure *why) = 0;

    // Whether the stream ended under its owner (its server went away, a device left).
    virtual bool hasFailed() const = 0;

    // What hasFailed() found; on the GUI thread, once hasFailed() is true.
    virtual StreamFailure failure() const = 0;

    // Whether the stream keeps the heard delay itself: input queued behind a stall is dropped,
    // and clock drift between the devices corrected, without a reopen.
    virtual bool keepsItsDelay() const = 0;

    // Lets the stream go. When it returns the callback is not running and will not be called
    // again; the stream is closed and freed on a thread of its own, so that no server can hold
    // the caller. The object is gone afterwards.
    virtual void release() = 0;

protected:
    AudioStream() = default;
    AudioStream(const AudioStream &) = delete;
    AudioStream &operator=(const AudioStream &) = delete;
};
