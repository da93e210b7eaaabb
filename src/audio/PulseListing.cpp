/*
 * Lists the sinks and sources of a PulseAudio-protocol server as devices. A PulseListing asks a
 * ready context for server info, the sink list and the source list at once. It counts the three
 * answers down, marks the defaults, and hands the list to its done callback. list() does this with
 * a mainloop and context of its own. It drives the loop until the list arrives, the connection
 * fails or waitMs runs out, and reports NoServer or NoAnswer for the last two.
 */
#include "PulseListing.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace {

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

const std::vector<int> &PulseListing::streamRates()
{
    // Every device is offered the same fixed rates, whatever its native rate.
    static const std::vector<int> rates = {8000, 16000, 22050, 32000, 44100, 48000, 96000, 192000};
    return rates;
}

PulseListing::PulseListing(pa_context *c, Done d, void *data) : context(c), done(d), userData(data) {}

void PulseListing::ask()
{
    // Each of the three requests answers once (the lists through their end-of-list call), and the
    // third answer finishes. Resetting collected lets a repeated ask start fresh.
    pending = 3;
    collected = DeviceList();
    // The operations are released at once, but the callbacks still come with this as their
    // pointer, so the listing must outlive the answers.
    pa_operation_unref(pa_context_get_server_info(context, onServerInfo, this));
    pa_operation_unref(pa_context_get_sink_info_list(context, onSinkInfo, this));
    pa_operation_unref(pa_context_get_source_info_list(context, onSourceInfo, this));
}

void PulseListing::onServerInfo(pa_context *, const pa_server_info *info, void *self)
{
    PulseListing *l = static_cast<PulseListing *>(self);
    // A null info still counts as an answer, leaving the server fields empty.
    if (info) {
        l->collected.serverName = text(info->server_name);
        l->collected.serverRate = static_cast<int>(info->sample_spec.rate);
        // Without a session manager (PipeWire's gone) there is no default at all: the names
        // are then empty or a placeholder that names no device.
        l->defaultSink = text(info->default_sink_name);
        l->defaultSource = text(info->default_source_name);
    }
    l->answered();
}

void PulseListing::onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *self)
{
    PulseListing *l = static_cast<PulseListing *>(self);
    // The end-of-list call carries no device; it only counts as the sink list's answer.
    if (eol) {
        l->answered();
        return;
    }
    ListedDevice d;
    d.serverId = text(info->name);
    d.description = info->description ? text(info->description) : d.serverId;
    d.outputChannels = info->sample_spec.channels;
    d.nativeRate = static_cast<int>(info->sample_spec.rate);
    d.sampleRates = streamRates();
    l->collected.devices.push_back(d);
}

void PulseListing::onSourceInfo(pa_context *, const pa_source_info *info, int eol, void *self)
{
    PulseListing *l = static_cast<PulseListing *>(self);
    if (eol) {
        l->answered();
        return;
    }
    ListedDevice d;
    d.serverId = text(info->name);
    d.description = info->description ? text(info->description) : d.serverId;
    d.inputChannels = info->sample_spec.channels;
    // A source that monitors a sink is kept but marked as such.
    d.monitor = info->monitor_of_sink != PA_INVALID_INDEX;
    d.nativeRate = static_cast<int>(info->sample_spec.rate);
    d.sampleRates = streamRates();
    l->collected.devices.push_back(d);
}

void PulseListing::answered()
{
    if (--pending > 0)
        return;
    for (ListedDevice &d : collected.devices) {
        // An empty default name marks nothing, so a device with an empty name is never taken as
        // the default.
        d.defaultOutput = d.isOutput() && !defaultSink.isEmpty() && d.serverId == defaultSink;
        d.defaultInput = d.isInput() && !defaultSource.isEmpty() && d.serverId == defaultSource;
    }
    collected.status = DeviceList::Status::Listed;
    done(collected, userData);
}

namespace {

struct OwnConnection
{
    bool finished = false;
    bool failed = false;
    QString error;
    DeviceList list;
};

void onListed(const DeviceList &list, void *data)
{
    OwnConnection *own = static_cast<OwnConnection *>(data);
    own->list = list;
    own->finished = true;
}

struct ContextWatch
{
    OwnConnection *own;
    PulseListing *listing;
};

// The listing is asked only once the context is ready. A failure after the list has finished is
// ignored, so a complete list is kept.
void onContextState(pa_context *c, void *data)
{
    ContextWatch *watch = static_cast<ContextWatch *>(data);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        watch->listing->ask();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        if (!watch->own->finished) {
            watch->own->failed = true;
            watch->own->error = QString::fromUtf8(pa_strerror(pa_context_errno(c)));
        }
        break;
    default:
        break;
    }
}

} // namespace

DeviceList PulseListing::list(int waitMs)
{
    DeviceList result;
    pa_mainloop *loop = pa_mainloop_new();
    if (!loop) {
        result.status = DeviceList::Status::NoServer;
        return result;
    }
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "Kalvoro");
    OwnConnection own;
    PulseListing listing(context, onListed, &own);
    ContextWatch watch{&own, &listing};
    pa_context_set_state_callback(context, onContextState, &watch);
    // With NOAUTOSPAWN no server is started. A connect that fails at once sets failed, so the loop
    // below never runs.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        own.failed = true;
        own.error = QString::fromUtf8(pa_strerror(pa_context_errno(context)));
    }

    // Never more than waitMs, however the server behaves: each turn of the loop waits at most
    // what is left.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!own.finished && !own.failed) {
        // The time left, in microseconds, is prepare's timeout, so a poll never waits past the
        // deadline. For example, waitMs 500 with 480 ms gone leaves 20000.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        // Any loop error ends the wait, and the flags decide the result.
        if (pa_mainloop_prepare(loop, static_cast<int>(left)) < 0 || pa_mainloop_poll(loop) < 0
            || pa_mainloop_dispatch(loop) < 0)
            break;
    }

    if (own.finished) {
        result = own.list;
    } else if (own.failed) {
        result.status = DeviceList::Status::NoServer;
        result.error = own.error;
    } else {
        // Neither finished nor failed means the deadline passed or the loop failed.
        result.status = DeviceList::Status::NoAnswer;
    }
    // The disconnect only closes our end: a frozen server cannot hold it.
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return result;
}
