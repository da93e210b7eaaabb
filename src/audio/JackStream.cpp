/*
 * Runs the program's audio as one JACK client of its own. open() lists devices through that same
 * client, checks the server's rate, records which device ports to link to and registers the
 * program's ports. start() activates the client, and link() connects each port pair and waits
 * until the graph shows it. JACK then calls onProcess every period, moving samples between the
 * ports and the interleaved blocks the owner's callback works on. Notification callbacks record
 * the first failure in an atomic that hasFailed() and failure() read. release() hands the client,
 * and the object itself, to a closing thread.
 */
#include "JackStream.h"

#include "ClosingThread.h"
#include "JackListing.h"

#include <jack/jack.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

// How long start() waits for a link it made to show in the graph: jackd2 shows it at once,
// PipeWire's library once its server has made it.
constexpr int LinkShowWaitMs = 2000;
// How long release() waits for the close; a healthy server closes in milliseconds.
constexpr int CloseWaitMs = 250;

// The device of that name on the side asked for, or the id-th where no name is kept (settings
// written before names were); -1 where the list has neither.
int findDevice(const DeviceList &list, const StreamDevice &wanted, DeviceList::Side side)
{
    // A kept name wins over the id. The returned index is the found device's offset in the list's
    // vector, so open() can write it back as the request's id.
    if (!wanted.name.isEmpty()) {
        const ListedDevice *d = list.find(side, wanted.name, QString());
        return d ? static_cast<int>(d - list.devices.data()) : -1;
    }
    // Without a name, the id is taken as an index into the list as it is now, and the device there
    // must have the side asked for. For example, id 3 in a list of four whose fourth device has no
    // capture ports gives -1 for Side::Input.
    if (wanted.id < 0 || wanted.id >= static_cast<int>(list.devices.size()))
        return -1;
    const ListedDevice &d = list.devices[static_cast<size_t>(wanted.id)];
    return (side == DeviceList::Side::Input ? d.isInput() : d.isOutput()) ? wanted.id : -1;
}

// The lookup starts from the program's own port, whichever way the link runs. A port not found
// counts as not linked, so link() keeps waiting for it.
bool linked(jack_client_t *client, const std::string &ours, const std::string &theirs)
{
    jack_port_t *port = jack_port_by_name(client, ours.c_str());
    return port && jack_port_connected_to(port, theirs.c_str());
}

} // namespace

bool JackStream::open(StreamRequest &request, StreamFailure *why)
{
    // A request with no input channels is output only: no input device is looked up and no input
    // ports are registered.
    const bool withInput = request.input.channels > 0;
    if ((request.output.name.isEmpty() && request.output.id < 0) || request.output.channels < 1
        || (withInput && request.input.name.isEmpty() && request.input.id < 0) || request.sampleRate < 1) {
        why->text = QStringLiteral("invalid device, channel count or sample rate");
        return false;
    }
    jack_status_t status;
    // JackNoStartServer means a server that is not running is reported as Absent, not started.
    client = jack_client_open(JackListing::ProgramClientName, JackNoStartServer, &status);
    if (!client) {
        why->text = QStringLiteral("no JACK server answered (status 0x%1)").arg(static_cast<int>(status), 0, 16);
        why->server = ServerFault::Absent;
        return false;
    }
    // The listing goes through the client just opened and leaves that client out by the program's
    // name.
    const DeviceList list = JackListing::list(client, QString::fromLatin1(JackListing::ProgramClientName));
    // The rate is stored before the check so that onRate can later compare a new rate against it.
    rate = jack_get_sample_rate(client);
    if (static_cast<int>(rate) != request.sampleRate) {
        why->text = QStringLiteral("the JACK server runs at %1 Hz, not at %2 Hz").arg(rate).arg(request.sampleRate);
        why->serverRate = static_cast<int>(rate);
        return false;
    }

    const int out = findDevice(list, request.output, DeviceList::Side::Output);
    if (out < 0) {
        why->text = QStringLiteral("the output device is not listed");
        why->missingDevice = request.output.name;
        return false;
    }
    const ListedDevice &playback = list.devices[static_cast<size_t>(out)];
    if (playback.outputChannels < request.output.channels) {
        why->text = QStringLiteral("the output device \"%1\" has %2 ports for %3 channels")
                        .arg(playback.serverId).arg(playback.outputChannels).arg(request.output.channels);
        return false;
    }
    // The chosen index is written back, so the caller sees which listed device was taken.
    request.output.id = out;
    outputDevice = playback.serverId.toStdString();
    // Only the first request.output.channels of the device's playback ports are linked, in the
    // device's order. The port count check above keeps these indices in range.
    for (int c = 0; c < request.output.channels; ++c)
        playbackTargets.push_back(playback.playbackPorts[c].toStdString());

    if (withInput) {
        const int in = findDevice(list, request.input, DeviceList::Side::Input);
        if (in < 0) {
            why->text = QStringLiteral("the input device is not listed");
            why->missingDevice = request.input.name;
            return false;
        }
        const ListedDevice &capture = list.devices[static_cast<size_t>(in)];
        if (capture.inputChannels < request.input.channels) {
            why->text = QStringLiteral("the input device \"%1\" has %2 ports for %3 channels")
                            .arg(capture.serverId).arg(capture.inputChannels).arg(request.input.channels);
            return false;
        }
        request.input.id = in;
        inputDevice = capture.serverId.toStdString();
        for (int c = 0; c < request.input.channels; ++c)
            captureSources.push_back(capture.capturePorts[c].toStdString());
    }

    // All ports are tried before any is checked. A refused registration shows up as a null in the
    // vectors, which the check below catches.
    for (int c = 0; c < request.output.channels; ++c)
        outputs.push_back(jack_port_register(client, ("outport " + std::to_string(c)).c_str(),
                                             JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    for (int c = 0; c < request.input.channels; ++c)
        inputs.push_back(jack_port_register(client, ("inport " + std::to_string(c)).c_str(),
                                            JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    if (std::find(outputs.begin(), outputs.end(), nullptr) != outputs.end()
        || std::find(inputs.begin(), inputs.end(), nullptr) != inputs.end()) {
        why->text = QStringLiteral("the JACK server refused the program's ports");
        return false;
    }

    // The server's period is the frame count handed back to the caller. onProcess runs the
    // callback only while a cycle's frames do not exceed it.
    period = jack_get_buffer_size(client);
    request.frames = period;
    callback = request.callback;
    userData = request.userData;
    // Channel c of frame i sits at i * channels + c. For example, 256 frames and 2 ports give 512
    // floats. The input block keeps one channel's worth even when there are no input ports.
    interleavedOut.assign(static_cast<size_t>(period) * outputs.size(), 0.0f);
    interleavedIn.assign(static_cast<size_t>(period) * std::max<size_t>(inputs.size(), 1), 0.0f);

    // These are set before activation, which start() does. JACK calls them with this as the
    // pointer, so the object must outlive the client, which release() arranges.
    jack_set_process_callback(client, &JackStream::onProcess, this);
    jack_set_xrun_callback(client, &JackStream::onXrun, this);
    jack_set_buffer_size_callback(client, &JackStream::onPeriod, this);
    jack_set_sample_rate_callback(client, &JackStream::onRate, this);
    jack_set_client_registration_callback(client, &JackStream::onClient, this);
    jack_on_shutdown(client, &JackStream::onShutdown, this);
    return true;
}

bool JackStream::start(StreamFailure *why)
{
    if (jack_activate(client) != 0) {
        why->text = QStringLiteral("the JACK server did not take the program's client");
        return false;
    }
    return link(why);
}

bool JackStream::link(StreamFailure *why)
{
    struct Link
    {
        std::string from;
        std::string to;
        // Which end is the program's, by whose side the link is looked for.
        bool fromOurs;
    };
    // Outputs come first, then inputs. The first connect that fails stops the rest and names the
    // device's end of the link.
    std::vector<Link> links;
    for (size_t c = 0; c < outputs.size(); ++c)
        links.push_back({jack_port_name(outputs[c]), playbackTargets[c], true});
    for (size_t c = 0; c < inputs.size(); ++c)
        links.push_back({captureSources[c], jack_port_name(inputs[c]), false});
    for (const Link &l : links) {
        const int result = jack_connect(client, l.from.c_str(), l.to.c_str());
        // EEXIST counts as success: a link that is already there is what was asked for.
        if (result != 0 && result != EEXIST) {
            why->text = QStringLiteral("JACK could not link %1 to %2")
                            .arg(QString::fromStdString(l.from), QString::fromStdString(l.to));
            why->port = QString::fromStdString(l.fromOurs ? l.to : l.from);
            return false;
        }
    }
    // A link asked for is not yet a link made: look for each in the graph itself.
    QElapsedTimer waited;
    // One timer covers all links, so LinkShowWaitMs bounds the whole wait rather than each link.
    waited.start();
    for (const Link &l : links) {
        while (!linked(client, l.fromOurs ? l.from : l.to, l.fromOurs ? l.to : l.from)) {
            if (waited.elapsed() > LinkShowWaitMs) {
                why->text = QStringLiteral("the link from %1 to %2 did not appear")
                                .arg(QString::fromStdString(l.from), QString::fromStdString(l.to));
                why->port = QString::fromStdString(l.fromOurs ? l.to : l.from);
                return false;
            }
            // Polls the graph every 5 ms on the owner's thread until the link shows or the bound
            // passes.
            QThread::msleep(5);
        }
    }
    return true;
}

int JackStream::onProcess(unsigned int frames, void *self)
{
    auto *s = static_cast<JackStream *>(self);
    const size_t outs = s->outputs.size();
    const size_t ins = s->inputs.size();
    // A period other than the one opened with (the server changed it) is silence until the
    // owner, told by hasFailed(), lets the stream go.
    const bool fits = frames <= s->period;
    // When the cycle is too long or the gate does not let the callback in, the output ports get
    // silence for the cycle.
    if (fits && s->gate.enter()) {
        // An xrun since the last cycle is reported once, as both flags; the exchange clears it for
        // the next cycle.
        const RtAudioStreamStatus status =
            s->overrun.exchange(false, std::memory_order_relaxed) ? (RTAUDIO_INPUT_OVERFLOW | RTAUDIO_OUTPUT_UNDERFLOW) : 0;
        // The callback gets the input of the cycle before, as it always has on JACK: the heard
        // delays the manual gives and the tests measure hold one period of it.
        s->callback(s->interleavedOut.data(), ins > 0 ? s->interleavedIn.data() : nullptr, frames, s->streamTime, status,
                    s->userData);
        s->gate.leave();
        // The engine never asks to stop from here: whatever it returned, the stream runs on.
        for (size_t c = 0; c < outs; ++c) {
            float *out = static_cast<float *>(jack_port_get_buffer(s->outputs[c], frames));
            for (unsigned int i = 0; i < frames; ++i)
                out[i] = s->interleavedOut[i * outs + c];
        }
    } else {
        for (size_t c = 0; c < outs; ++c)
            std::memset(jack_port_get_buffer(s->outputs[c], frames), 0, sizeof(float) * frames);
    }
    // Input is copied after the callback has run, so the callback reads this cycle's input on the
    // next cycle.
    if (fits) {
        for (size_t c = 0; c < ins; ++c) {
            const float *in = static_cast<const float *>(jack_port_get_buffer(s->inputs[c], frames));
            for (unsigned int i = 0; i < frames; ++i)
                s->interleavedIn[i * ins + c] = in[i];
        }
    }
    // Time advances even in silent cycles. For example, 256 frames at 48000 Hz add about 5.33 ms.
    s->streamTime += static_cast<double>(frames) / s->rate;
    return 0;
}

int JackStream::onXrun(void *self)
{
    static_cast<JackStream *>(self)->overrun.store(true, std::memory_order_relaxed);
    return 0;
}

int JackStream::onPeriod(unsigned int frames, void *self)
{
    auto *s = static_cast<JackStream *>(self);
    // While period is still 0, before open() has read it, a call is no change. Only a differing
    // size afterwards fails the stream.
    if (s->period != 0 && frames != s->period)
        s->fail(PeriodChanged);
    return 0;
}

int JackStream::onRate(unsigned int rate, void *self)
{
    auto *s = static_cast<JackStream *>(self);
    // The same rule applies to the rate: 0 means not yet read by open().
    if (s->rate != 0 && rate != s->rate)
        s->fail(RateChanged);
    return 0;
}

void JackStream::onShutdown(void *self)
{
    static_cast<JackStream *>(self)->fail(ServerGone);
}

void JackStream::onClient(const char *name, int registered, void *self)
{
    auto *s = static_cast<JackStream *>(self);
    // Only unregistrations count, compared with the chosen devices' client names, output first.
    // When both devices are one client, the output side is recorded. An empty inputDevice (an
    // output-only stream) is never compared.
    if (registered)
        return;
    if (s->outputDevice == name)
        s->goneSide.store(1);
    else if (!s->inputDevice.empty() && s->inputDevice == name)
        s->goneSide.store(2);
    else
        return;
    s->fail(DeviceGone);
}

void JackStream::fail(Failure what)
{
    // compare_exchange succeeds only while failed is still None, so the first failure is kept and
    // later ones are dropped.
    int none = None;
    failed.compare_exchange_strong(none, what);
}

bool JackStream::hasFailed() const
{
    return failed.load() != None;
}

StreamFailure JackStream::failure() const
{
    StreamFailure f;
    switch (failed.load()) {
    case ServerGone:
        f.text = QStringLiteral("the JACK server ended the program's client");
        f.server = ServerFault::Gone;
        break;
    case DeviceGone:
        f.text = QStringLiteral("a device left the JACK server");
        // goneSide chooses which device's name is reported as missing.
        f.missingDevice = QString::fromStdString(goneSide.load() == 1 ? outputDevice : inputDevice);
        break;
    case PeriodChanged:
        f.text = QStringLiteral("the JACK server changed its period");
        break;
    case RateChanged:
        f.text = QStringLiteral("the JACK server changed its rate");
        break;
    default:
        f.text = QStringLiteral("the audio interface reported that the stream failed");
        break;
    }
    return f;
}

void JackStream::release()
{
    // The gate is closed here on the owner's thread, before the hand-over, so it is closed even
    // when the close below outlasts CloseWaitMs.
    gate.close();
    // The closing thread owns the stream: JACK may call it until its client is closed.
    closeOnThreadOfItsOwn(
        [this] {
            if (client) {
                // A client that the server itself shut down is only closed, not deactivated.
                if (failed.load() != ServerGone)
                    jack_deactivate(client);
                jack_client_close(client);
            }
            // The object deletes itself once the client is closed, which is why the destructor is
            // private and owners call release().
            delete this;
        },
        CloseWaitMs);
}
