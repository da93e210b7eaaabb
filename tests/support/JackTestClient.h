#pragma once
// Two small libjack clients for end-to-end audio tests: a source that plays a prepared signal
// out of one port, and a sink that records what arrives on its input ports.
//
// They are separate clients so that the graph runs source -> program -> sink within one cycle:
// a single client both feeding and reading the program would close a loop, which the server
// breaks with an extra period of delay. Both stamp their samples with the server's frame time,
// so the delay between what the source played and what the sink heard is exact to the sample.
//
// Everything the process callbacks touch is allocated before the clients are activated.

#include <jack/jack.h>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

class JackTestSource
{
public:
    // The client's name is also the RtAudio device name under which its port appears.
    explicit JackTestSource(const char *name = "kvsource") : clientName(name) {}
    ~JackTestSource() { close(); }

    JackTestSource(const JackTestSource &) = delete;
    JackTestSource &operator=(const JackTestSource &) = delete;

    bool open()
    {
        jack_status_t status;
        client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
        if (!client)
            return false;
        port = jack_port_register(client, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!port)
            return false;
        jack_set_process_callback(client, &JackTestSource::process, this);
        jack_set_xrun_callback(client, &JackTestSource::xrun, this);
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

    // The signal to play; only before open(), while no process callback can read it.
    void load(std::vector<float> samples) { signal = std::move(samples); }

    // Plays the loaded signal once, from the next cycle on; silence before and after. Only
    // when the previous playing has finished.
    void play()
    {
        position = 0;
        startFrame = 0;
        playing = true;
    }

    bool finished() const { return !playing.load() && position.load() > 0; }

    // Frame time at which the signal's first sample left the port.
    jack_nframes_t firstFrame() const { return startFrame.load(); }
    QString portName() const { return QString::fromStdString(clientName) + QStringLiteral(":out"); }
    jack_client_t *handle() const { return client; }

    // Cycles the server reported late anywhere in the graph since the client was opened; a
    // measurement across one of them is not to be trusted.
    int xruns() const { return xrunCount.load(); }

private:
    static int xrun(void *arg)
    {
        static_cast<JackTestSource *>(arg)->xrunCount.fetch_add(1);
        return 0;
    }

    static int process(jack_nframes_t frames, void *arg)
    {
        auto *self = static_cast<JackTestSource *>(arg);
        auto *out = static_cast<float *>(jack_port_get_buffer(self->port, frames));
        for (jack_nframes_t i = 0; i < frames; ++i)
            out[i] = 0.0f;
        if (!self->playing.load())
            return 0;
        size_t at = self->position.load();
        if (at == 0)
            self->startFrame = jack_last_frame_time(self->client);
        for (jack_nframes_t i = 0; i < frames && at < self->signal.size(); ++i)
            out[i] = self->signal[at++];
        self->position = at;
        if (at >= self->signal.size())
            self->playing = false;
        return 0;
    }

    std::string clientName;
    jack_client_t *client = nullptr;
    jack_port_t *port = nullptr;
    std::vector<float> signal;
    std::atomic<size_t> position{0};
    std::atomic<bool> playing{false};
    std::atomic<jack_nframes_t> startFrame{0};
    std::atomic<int> xrunCount{0};
};

class JackTestSink
{
public:
    // capacity: frames each recording holds, allocated here so the callback never allocates.
    explicit JackTestSink(size_t capacity, const char *name = "kvsink", int channels = 2)
        : clientName(name), ports(static_cast<size_t>(channels)),
          captured(static_cast<size_t>(channels), std::vector<float>(capacity, 0.0f))
    {
    }
    ~JackTestSink() { close(); }

    JackTestSink(const JackTestSink &) = delete;
    JackTestSink &operator=(const JackTestSink &) = delete;

    bool open()
    {
        jack_status_t status;
        client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
        if (!client)
            return false;
        for (size_t c = 0; c < ports.size(); ++c) {
            ports[c] = jack_port_register(client, ("in_" + std::to_string(c + 1)).c_str(), JACK_DEFAULT_AUDIO_TYPE,
                                          JackPortIsInput, 0);
            if (!ports[c])
                return false;
        }
        jack_set_process_callback(client, &JackTestSink::process, this);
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

    // Records the next `capacity` frames of every input port, from the next cycle on. Only
    // when the previous recording is full.
    void record()
    {
        position = 0;
        startFrame = 0;
        recording = true;
    }

    bool full() const { return !recording.load() && position.load() > 0; }
    // Frames of the current recording so far.
    size_t recordedFrames() const { return position.load(); }
    const std::vector<float> &channel(size_t c) const { return captured[c]; }
    jack_nframes_t firstFrame() const { return startFrame.load(); }
    QStringList portNames() const
    {
        QStringList names;
        for (size_t c = 0; c < ports.size(); ++c)
            names << QString::fromStdString(clientName) + QStringLiteral(":in_%1").arg(c + 1);
        return names;
    }
    jack_client_t *handle() const { return client; }

private:
    static int process(jack_nframes_t frames, void *arg)
    {
        auto *self = static_cast<JackTestSink *>(arg);
        if (!self->recording.load())
            return 0;
        size_t at = self->position.load();
        if (at == 0)
            self->startFrame = jack_last_frame_time(self->client);
        const size_t total = self->captured[0].size();
        const size_t n = std::min(static_cast<size_t>(frames), total - at);
        for (size_t c = 0; c < self->ports.size(); ++c) {
            const auto *in = static_cast<const float *>(jack_port_get_buffer(self->ports[c], frames));
            for (size_t i = 0; i < n; ++i)
                self->captured[c][at + i] = in[i];
        }
        at += n;
        self->position = at;
        if (at >= total)
            self->recording = false;
        return 0;
    }

    std::string clientName;
    jack_client_t *client = nullptr;
    std::vector<jack_port_t *> ports;
    std::vector<std::vector<float>> captured;
    std::atomic<size_t> position{0};
    std::atomic<bool> recording{false};
    std::atomic<jack_nframes_t> startFrame{0};
};
