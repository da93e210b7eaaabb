#include "JackListing.h"

#include <jack/jack.h>

#include <QHash>

namespace JackListing {

// The name the program's client has always had on JACK: users' patchbay rules and saved
// sessions find its ports by it.
const char *const ProgramClientName = "RtApiJack";

namespace {

// The program's client, as the server may have renamed it ("RtApiJack-01" beside another).
bool isOwn(const QString &client, const QString &own)
{
    if (own.isEmpty() || !client.startsWith(own))
        return false;
    if (client.size() == own.size())
        return true;
    const QStringView rest = QStringView(client).mid(own.size());
    if (rest.size() < 2 || (rest[0] != QLatin1Char('-') && rest[0] != QLatin1Char('_')))
        return false;
    for (QChar c : rest.mid(1))
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

DeviceList list()
{
    DeviceList found;
    found.fixedRate = true;
    jack_status_t status;
    jack_client_t *client = jack_client_open("kalvoro-listing", JackNoStartServer, &status);
    if (!client) {
        found.status = DeviceList::Status::NoServer;
        found.error = QStringLiteral("no JACK server answered (status 0x%1)").arg(static_cast<int>(status), 0, 16);
        return found;
    }
    found = list(client, QString::fromLatin1(ProgramClientName));
    jack_client_close(client);
    return found;
}

DeviceList list(jack_client_t *client, const QString &ownClient)
{
    DeviceList found;
    found.status = DeviceList::Status::Listed;
    found.serverName = QStringLiteral("JACK");
    found.fixedRate = true;
    found.serverRate = static_cast<int>(jack_get_sample_rate(client));

    const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, 0);
    if (!ports)
        return found;
    // A client's ports are not always listed together (PipeWire lists them by node and
    // direction): a device is its client name, wherever its ports stand in the list.
    QHash<QString, size_t> byClient;
    bool physicalCapture = false;
    bool physicalPlayback = false;
    for (const char **p = ports; *p; ++p) {
        const QString port = QString::fromUtf8(*p);
        const int colon = port.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString name = port.left(colon);
        if (isOwn(name, ownClient))
            continue;
        jack_port_t *handle = jack_port_by_name(client, *p);
        if (!handle)
            continue;
        const int flags = jack_port_flags(handle);
        auto at = byClient.find(name);
        if (at == byClient.end()) {
            at = byClient.insert(name, found.devices.size());
            ListedDevice d;
            d.serverId = name;
            d.description = name;
            d.nativeRate = found.serverRate;
            d.sampleRates = {found.serverRate};
            found.devices.push_back(d);
        }
        ListedDevice &d = found.devices[at.value()];
        const bool physical = flags & JackPortIsPhysical;
        // The program records what a client puts out and plays into what a client takes in.
        if (flags & JackPortIsOutput) {
            d.capturePorts << port;
            d.inputChannels = static_cast<int>(d.capturePorts.size());
            // The first client with hardware behind its outputs is the default microphone, as
            // JACK programs take "system" to be.
            if (physical && !physicalCapture)
                d.defaultInput = physicalCapture = true;
        } else if (flags & JackPortIsInput) {
            d.playbackPorts << port;
            d.outputChannels = static_cast<int>(d.playbackPorts.size());
            if (physical && !physicalPlayback)
                d.defaultOutput = physicalPlayback = true;
        }
    }
    jack_free(ports);
    return found;
}

} // namespace JackListing
