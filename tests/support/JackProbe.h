#pragma once
// A small JACK client for tests: one output port that plays a prepared signal and one input
// port that records whatever reaches it, both from the moment the client is activated.
//
// Use it against a JackDummyServer (which exports the server name), connect its ports to the
// ports of the client under test with connect(), and read what was recorded with captured().
// The process callback allocates nothing: the recording goes into a buffer sized up front.
// Link the test with PkgConfig::JACK.

#include <jack/jack.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <vector>

class JackProbe
{
public:
    JackProbe() = default;
    ~JackProbe() { close(); }

    JackProbe(const JackProbe &) = delete;
    JackProbe &operator=(const JackProbe &) = delete;

    // The signal played on the output port (looped when loop is set, else followed by silence)
    // and room for that many recorded samples. Call before open().
    void prepare(std::vector<float> signal, bool loop, size_t captureCapacity)
    {
        playback = std::move(signal);
        looping = loop;
        recording.assign(captureCapacity, 0.0f);
    }

    bool open(const QString &clientName)
    {
        jack_status_t status;
        client = jack_client_open(clientName.toUtf8().constData(), JackNoStartServer, &status);
        if (!client)
            return false;
        name = QString::fromUtf8(jack_get_client_name(client));
        out = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        in = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (!out || !in)
            return false;
        jack_set_process_callback(client, &JackProbe::process, this);
        return jack_activate(client) == 0;
    }

    void close()
    {
        if (client) {
            jack_deactivate(client);
            jack_client_close(client);
            client = nullptr;
        }
    }

    QString outputPort() const { return name + QStringLiteral(":out"); }
    QString inputPort() const { return name + QStringLiteral(":in"); }

    // Waits until the port exists, then connects source to destination.
    bool connect(const QString &source, const QString &destination, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        const QByteArray src = source.toUtf8();
        const QByteArray dst = destination.toUtf8();
        while (timer.elapsed() < timeoutMs) {
            if (jack_port_by_name(client, src.constData()) && jack_port_by_name(client, dst.constData())) {
                const int r = jack_connect(client, src.constData(), dst.constData());
                return r == 0 || r == EEXIST;
            }
            QThread::msleep(1);
        }
        return false;
    }

    // Names of the ports matching the regular expression (JACK's own matching).
    QStringList ports(const char *pattern) const
    {
        QStringList list;
        const char **names = jack_get_ports(client, pattern, nullptr, 0);
        if (names) {
            for (const char **p = names; *p; ++p)
                list << QString::fromUtf8(*p);
            jack_free(names);
        }
        return list;
    }

    // The samples recorded so far.
    std::vector<float> captured() const
    {
        const size_t n = recorded.load(std::memory_order_acquire);
        return std::vector<float>(recording.begin(), recording.begin() + static_cast<long>(n));
    }

    size_t playedFrames() const { return played.load(std::memory_order_acquire); }

private:
    static int process(jack_nframes_t frames, void *arg)
    {
        auto *self = static_cast<JackProbe *>(arg);
        auto *o = static_cast<float *>(jack_port_get_buffer(self->out, frames));
        const auto *i = static_cast<const float *>(jack_port_get_buffer(self->in, frames));
        size_t p = self->played.load(std::memory_order_relaxed);
        for (jack_nframes_t k = 0; k < frames; ++k, ++p) {
            if (self->playback.empty())
                o[k] = 0.0f;
            else if (self->looping)
                o[k] = self->playback[p % self->playback.size()];
            else
                o[k] = p < self->playback.size() ? self->playback[p] : 0.0f;
        }
        self->played.store(p, std::memory_order_release);
        size_t r = self->recorded.load(std::memory_order_relaxed);
        for (jack_nframes_t k = 0; k < frames && r < self->recording.size(); ++k, ++r)
            self->recording[r] = i[k];
        self->recorded.store(r, std::memory_order_release);
        return 0;
    }

    jack_client_t *client = nullptr;
    jack_port_t *out = nullptr;
    jack_port_t *in = nullptr;
    QString name;
    std::vector<float> playback;
    bool looping = false;
    std::vector<float> recording;
    std::atomic<size_t> played{0};
    std::atomic<size_t> recorded{0};
};
