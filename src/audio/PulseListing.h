#pragma once
// The desktop interface's devices on Linux, as PulseAudio's client API lists them (PulseAudio
// itself and PipeWire's PulseAudio server alike): every sink and every source, monitors
// included, by the server's own names and descriptions.
//
// Threads: list() runs on the calling thread (a DeviceListing's) with a connection and a loop
// of its own, and returns within waitMs whatever the server does. A PulseListing made on a
// stream's own connection lives on that connection's loop thread: ask() there, and done is
// called there once the server answered everything.

#include "DeviceListing.h"

#include <cstdint>

struct pa_context;
struct pa_server_info;
struct pa_sink_info;
struct pa_source_info;

class PulseListing
{
public:
    // The rates a stream may ask of any device: the server resamples. The table RtAudio's
    // listing offered, so that stored rates stay valid.
    static const std::vector<int> &streamRates();

    // Lists the devices through a connection of its own, for at most waitMs.
    static DeviceList list(int waitMs);

    using Done = void (*)(const DeviceList &list, void *userData);

    // A listing on a connection that is ready.
    PulseListing(pa_context *context, Done done, void *userData);

    PulseListing(const PulseListing &) = delete;
    PulseListing &operator=(const PulseListing &) = delete;

    // Asks the server for itself, its sinks and its sources.
    void ask();

private:
    static void onServerInfo(pa_context *c, const pa_server_info *info, void *self);
    static void onSinkInfo(pa_context *c, const pa_sink_info *info, int eol, void *self);
    static void onSourceInfo(pa_context *c, const pa_source_info *info, int eol, void *self);
    void answered();

    pa_context *context;
    Done done;
    void *userData;
    int pending = 0;
    DeviceList collected;
    QString defaultSink;
    QString defaultSource;
};
