#pragma once
// What a JACK server's graph holds, as seen by a passive client of the test's own: its ports and
// which ports each one is linked to. Works through whichever libjack the process loaded, jackd2's
// or PipeWire's. Link the test with PkgConfig::JACK.

#include <jack/jack.h>

#include <QString>
#include <QStringList>

class JackGraph
{
public:
    JackGraph() = default;
    ~JackGraph() { close(); }

    JackGraph(const JackGraph &) = delete;
    JackGraph &operator=(const JackGraph &) = delete;

    bool open()
    {
        jack_status_t status;
        client = jack_client_open("kalvoro-graph", JackNoStartServer, &status);
        return client != nullptr;
    }

    void close()
    {
        if (client) {
            jack_client_close(client);
            client = nullptr;
        }
    }

    // The audio ports whose names match the pattern (a regular expression, as JACK takes it)
    // and carry the flags, in the server's order.
    QStringList ports(const QString &pattern = QString(), unsigned long flags = 0) const
    {
        QStringList names;
        if (!client)
            return names;
        const QByteArray p = pattern.toUtf8();
        if (const char **found = jack_get_ports(client, pattern.isEmpty() ? nullptr : p.constData(),
                                                JACK_DEFAULT_AUDIO_TYPE, flags)) {
            for (const char **n = found; *n; ++n)
                names << QString::fromUtf8(*n);
            jack_free(found);
        }
        return names;
    }

    // The ports linked to that port.
    QStringList links(const QString &port) const
    {
        QStringList names;
        jack_port_t *p = client ? jack_port_by_name(client, port.toUtf8().constData()) : nullptr;
        if (!p)
            return names;
        if (const char **found = jack_port_get_all_connections(client, p)) {
            for (const char **n = found; *n; ++n)
                names << QString::fromUtf8(*n);
            jack_free(found);
        }
        return names;
    }

private:
    jack_client_t *client = nullptr;
};
