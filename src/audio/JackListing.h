#pragma once
// The low-latency interface's devices on Linux, as JACK's client API lists them (jackd2 and
// PipeWire's JACK library alike): every client with audio ports is a device, kept by its client
// name, its ports by their full names in the server's order. A client's output ports are what
// the program records from (capturePorts), its input ports what the program plays into
// (playbackPorts). The program's own client is no device.
//
// Threads: list() runs on the calling thread (a DeviceListing's or a stream's) with a passive
// client of its own; a stopped server can hold jack_client_open for as long as it is stopped,
// which is why the dialog only ever waits for it with a bound.

#include "DeviceListing.h"

typedef struct _jack_client jack_client_t;

namespace JackListing {

// The name the program's streams open their client under; the server may add a suffix.
extern const char *const ProgramClientName;

// Lists through a client of its own; the program's own clients are no devices.
DeviceList list();

// Lists through a client already open; ownClient (a client name, also as the server renames it
// beside another of that name) is left out.
DeviceList list(jack_client_t *client, const QString &ownClient);

} // namespace JackListing
