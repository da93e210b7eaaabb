#pragma once
// The devices of one audio interface as its sound server lists them: the one listing the
// options dialog shows and the streams open from, so that the two can never disagree.
//
// A device is kept by the server's own stable identifier (serverId: PulseAudio's and PipeWire's
// device name, JACK's client name) and shown by its description, the server's own text (a
// PulseAudio monitor is "Monitor of X" on PulseAudio and on PipeWire alike). Two devices may
// share a description; they never share an identifier.
//
// Which server API lists which interface is AudioInterfaces' choice (listDevices); each lister
// fills a DeviceList and knows nothing of the dialog or the settings.
//
// Threads: DeviceListing::start may be called on any thread and returns at once; the listing
// runs on a thread of its own, since a stopped server can hold a client library's calls for as
// long as it is stopped. The owner asks isDone() and result() from its own thread, or waits
// for at most a bound of its choosing (waitFor). The thread ends on its own when the listing
// ends, whether or not anyone still holds the listing; a listing of a frozen server that nobody
// waits for any more is left to finish by itself. DeviceList and its look-ups are plain data,
// for any thread.

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

struct ListedDevice
{
    // The server's own name for the device, stable across restarts and renumbering.
    QString serverId;
    // What the server shows the user; what the settings' name keys keep.
    QString description;
    int inputChannels = 0;
    int outputChannels = 0;
    // A source that records what a sink plays (PulseAudio's and PipeWire's "Monitor of X").
    bool monitor = false;
    // The server's default source or sink.
    bool defaultInput = false;
    bool defaultOutput = false;
    // The rate the device itself runs at; 0 where the server does not say.
    int nativeRate = 0;
    // The rates a stream can be opened at on this device (the server may resample), ascending.
    std::vector<int> sampleRates;
    // JACK: the full names ("client:port") of the ports the program's inputs are linked from
    // and the ports its outputs are linked to, in the server's order. Empty elsewhere.
    QStringList capturePorts;
    QStringList playbackPorts;

    bool isInput() const { return inputChannels > 0; }
    bool isOutput() const { return outputChannels > 0; }
};

struct DeviceList
{
    enum class Status {
        // The server answered and listed its devices (perhaps none).
        Listed,
        // No server runs for this interface (nothing to connect to, or it refused us).
        NoServer,
        // A server is there but did not answer in time (stopped, or hung).
        NoAnswer,
    };
    Status status = Status::NoAnswer;
    // What the server calls itself ("pulseaudio", "PulseAudio (on PipeWire 0.3.65)", ...).
    QString serverName;
    // The rate the server's graph runs at, 0 where it does not say.
    int serverRate = 0;
    // Every device runs at serverRate and nothing resamples (JACK): a stream at another rate
    // cannot open.
    bool fixedRate = false;
    // The server's or the client library's own words where the listing failed.
    QString error;
    std::vector<ListedDevice> devices;

    enum class Side { Input, Output };

    // The device a stored choice names on one side. By identifier where the choice has one:
    // then only that device, wherever and whichever is the default (a device that is gone is
    // gone; no other takes its place). A choice stored before identifiers were kept has only its
    // description: it matches where exactly one device of that side has that description, and
    // *ambiguous (when given) is set where several do. Null when nothing matches.
    const ListedDevice *find(Side side, const QString &serverId, const QString &description,
                             bool *ambiguous = nullptr) const;

    // The server's default device of that side, null where it has none. A monitor is never the
    // default input: a new user's microphone must not be what the speakers play.
    const ListedDevice *defaultDevice(Side side) const;

    // Whether the server has a default device of either side (a monitor counts). A server
    // without any has no devices, or, on PipeWire, no session manager running.
    bool hasDefaults() const;

    // How many devices of that side share this description.
    int countDescribed(Side side, const QString &description) const;
};

class DeviceListing
{
public:
    // How long the dialog waits for a server before it says that the server does not answer.
    static constexpr int AnswerWaitMs = 3000;

    // Starts listing the devices of the interface behind a stored number (AudioInterfaces). The
    // lister itself gives up after waitMs where its client library lets it.
    static std::shared_ptr<DeviceListing> start(int storedNumber, int waitMs = AnswerWaitMs);

    // Lists on the calling thread, for at most waitMs; a server that does not answer in time
    // gives Status::NoAnswer. For threads that may wait (a stream's own), never the GUI thread.
    static DeviceList listNow(int storedNumber, int waitMs);

    int storedNumber() const { return interfaceNumber; }

    // Whether the listing has ended.
    bool isDone() const;

    // Waits until the listing has ended, at most ms; true when it has.
    bool waitFor(int ms) const;

    // What the listing found; Status::NoAnswer while it runs.
    DeviceList result() const;

    explicit DeviceListing(int storedNumber) : interfaceNumber(storedNumber) {}

private:
    void finish(DeviceList list);

    const int interfaceNumber;
    mutable std::mutex lock;
    mutable std::condition_variable ended;
    bool done = false;
    DeviceList found;
};
