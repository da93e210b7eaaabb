// The private PipeWire session itself: up with the headphones and the microphone, listed alike
// by PulseAudio's client library and by PipeWire's JACK library, its graph forced to the rate and
// period JACK users pick, and gone without a trace when it ends.

#include "PipeWireSession.h"

#include <jack/jack.h>
#include <pulse/pulseaudio.h>

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <map>
#include <string>

namespace {

// What one libpulse listing gathered: sinks and sources are keyed by their name, so a name seen
// twice keeps only the description of its last reply.
struct PulseDevices
{
    std::string serverName;
    std::map<std::string, std::string> sinks;   // name -> description
    std::map<std::string, std::string> sources; // monitors included
    // Set only when the context reached READY and all three requested replies came back before the
    // loop stopped.
    bool complete = false;
};

// One listing of the server's sinks and sources through libpulse, as the program's own listing
// asks for them; the session's PULSE_SERVER is in this process's environment.
PulseDevices listPulseDevices()
{
    PulseDevices devices;
    pa_mainloop *loop = pa_mainloop_new();
    pa_context *context = pa_context_new(pa_mainloop_get_api(loop), "kalvoro-test");
    // One per request sent below (server info, sink list, source list); each callback counts its
    // request down once, and the list callbacks do so only on their last call.
    int pending = 3;
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
        // Blocks for one event at a time until the context is ready or has failed; a negative
        // return from the iteration also ends the wait, and the READY check below then decides.
        while (pa_mainloop_iterate(loop, 1, nullptr) >= 0) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            if (state == PA_CONTEXT_READY)
                break;
        }
    }
    if (pa_context_get_state(context) == PA_CONTEXT_READY) {
        // The three callbacks share this one record of where to write and what to count down; it
        // lives in this block, so the replies are all awaited inside it.
        struct Pass
        {
            PulseDevices *devices;
            int *pending;
        } pass{&devices, &pending};
        // Dropping the operation reference at once does not cancel the request: its callback still
        // runs when the reply comes.
        pa_operation_unref(pa_context_get_server_info(
            context,
            [](pa_context *, const pa_server_info *info, void *data) {
                auto *p = static_cast<Pass *>(data);
                // The test looks for PipeWire in this name to tell that the session's server
                // answered and not another.
                p->devices->serverName = info->server_name;
                --*p->pending;
            },
            &pass));
        pa_operation_unref(pa_context_get_sink_info_list(
            context,
            [](pa_context *, const pa_sink_info *info, int eol, void *data) {
                auto *p = static_cast<Pass *>(data);
                // A nonzero eol marks the callback's last call for the list and carries no device;
                // every other call adds one entry.
                if (eol)
                    --*p->pending;
                else
                    p->devices->sinks[info->name] = info->description;
            },
            &pass));
        pa_operation_unref(pa_context_get_source_info_list(
            context,
            [](pa_context *, const pa_source_info *info, int eol, void *data) {
                auto *p = static_cast<Pass *>(data);
                if (eol)
                    --*p->pending;
                else
                    p->devices->sources[info->name] = info->description;
            },
            &pass));
        // Runs the loop until all three counts are in or iterating fails; complete then records
        // which of the two it was.
        while (pending > 0 && pa_mainloop_iterate(loop, 1, nullptr) >= 0) {
        }
        devices.complete = pending == 0;
    }
    // Disconnect, drop the context, and only then free the main loop it was created on.
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return devices;
}

// The ports of the session's JACK graph with the given flags, through the libjack this process
// loaded.
QStringList jackPorts(jack_client_t *client, unsigned long flags)
{
    QStringList names;
    // jack_get_ports gives a null-terminated array, or null when no port matches; the array is
    // released with jack_free.
    if (const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags)) {
        for (const char **p = ports; *p; ++p)
            names << QString::fromUtf8(*p);
        jack_free(ports);
    }
    return names;
}

// Signal 0 only checks that the pid can be signalled; just ESRCH counts as gone, so other errors
// such as EPERM count as still there.
bool processGone(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

TEST(PipeWireSession, ListsTheHeadphonesAndTheMicrophoneThroughLibpulseAndJack)
{
    // Without PipeWire's libjack loaded the JACK half cannot run; the message names the directory
    // to put in LD_LIBRARY_PATH.
    ASSERT_TRUE(PipeWireSession::jackLibraryLoaded())
        << "run with LD_LIBRARY_PATH=" << PipeWireSession::jackLibraryDirectory().toStdString();
    PipeWireSession session;
    ASSERT_TRUE(session.start()) << session.log().toStdString();

    const PulseDevices pulse = listPulseDevices();
    ASSERT_TRUE(pulse.complete);
    EXPECT_NE(pulse.serverName.find("PipeWire"), std::string::npos) << pulse.serverName;
    // The count is asserted first so that the at() on the next line cannot throw on a missing
    // sink.
    ASSERT_EQ(pulse.sinks.count("kalvoro_headphones"), 1u);
    EXPECT_EQ(pulse.sinks.at("kalvoro_headphones"), "Headphones");
    ASSERT_EQ(pulse.sources.count("kalvoro_mic"), 1u);
    EXPECT_EQ(pulse.sources.at("kalvoro_mic"), "Mic");
    // The microphone is a source of its own, not the monitor of a sink.
    EXPECT_EQ(pulse.sinks.count("kalvoro_mic"), 0u);

    jack_status_t status;
    // JackNoStartServer only connects to a graph already running, so this reaches the session's
    // graph and never starts one of its own.
    jack_client_t *client = jack_client_open("kalvoro-test", JackNoStartServer, &status);
    ASSERT_NE(client, nullptr) << "status " << status;
    const QStringList inputs = jackPorts(client, JackPortIsInput);
    const QStringList outputs = jackPorts(client, JackPortIsOutput);
    for (const char *port : {"Headphones:playback_FL", "Headphones:playback_FR", "Mic:input_FL", "Mic:input_FR"})
        EXPECT_TRUE(inputs.contains(QString::fromUtf8(port))) << port << " in " << inputs.join(' ').toStdString();
    for (const char *port : {"Mic:capture_FL", "Mic:capture_FR", "Headphones:monitor_FL"})
        EXPECT_TRUE(outputs.contains(QString::fromUtf8(port))) << port << " in " << outputs.join(' ').toStdString();
    // Before forceGraph the graph runs at 48000 Hz; a fresh client opened after forcing it must
    // read 44100 and 512.
    EXPECT_EQ(jack_get_sample_rate(client), 48000u) << "PipeWire's own rate";
    jack_client_close(client);

    ASSERT_TRUE(session.forceGraph(44100, 512)) << session.log().toStdString();
    client = jack_client_open("kalvoro-test", JackNoStartServer, &status);
    ASSERT_NE(client, nullptr) << "status " << status;
    EXPECT_EQ(jack_get_sample_rate(client), 44100u);
    EXPECT_EQ(jack_get_buffer_size(client), 512u);
    jack_client_close(client);
}

TEST(PipeWireSession, TwoDevicesOfOneDescriptionAreBothListed)
{
    PipeWireSession session;
    ASSERT_TRUE(session.start()) << session.log().toStdString();
    // Two sinks with different names but the same description.
    ASSERT_TRUE(session.addSink(QStringLiteral("usb_a"), QStringLiteral("USB Headset")));
    ASSERT_TRUE(session.addSink(QStringLiteral("usb_b"), QStringLiteral("USB Headset")));

    const PulseDevices pulse = listPulseDevices();
    ASSERT_TRUE(pulse.complete);
    EXPECT_EQ(pulse.sinks.at("usb_a"), "USB Headset");
    EXPECT_EQ(pulse.sinks.at("usb_b"), "USB Headset");
    // PipeWire's JACK library tells the second apart by a suffix to its client name.
    const QStringList ports = session.jackPorts().filter(QStringLiteral(":playback_FL"));
    // Matches the bare client name or the name with a dash and digits after it; exactly two
    // matches means neither sink hid the other.
    EXPECT_EQ(ports.filter(QRegularExpression(QStringLiteral("^USB Headset(-\\d+)?:"))).size(), 2)
        << ports.join(' ').toStdString();
}

TEST(PipeWireSession, EndsEveryProcessItStarted)
{
    // Declared outside the block so the ids and folder can still be checked after the session's
    // destructor has run.
    QList<qint64> ids;
    QString folder;
    {
        PipeWireSession session;
        ASSERT_TRUE(session.start()) << session.log().toStdString();
        ids = session.processIds();
        folder = session.folder();
        // The session is expected to have started four processes, each alive until stop().
        ASSERT_EQ(ids.size(), 4);
        for (qint64 id : ids)
            EXPECT_FALSE(processGone(id));
        session.stop();
        for (qint64 id : ids)
            EXPECT_TRUE(processGone(id)) << "process " << id << " outlived stop()";
        EXPECT_FALSE(session.isRunning());
        // After stop() a client tool run through the session must fail, since no server is left to
        // answer it.
        EXPECT_NE(session.runClient(QStringLiteral("pactl"), {QStringLiteral("info")}), 0);
    }
    // The session's folder is gone once the session is destroyed.
    EXPECT_FALSE(QDir(folder).exists());

    // The destructor alone ends them as well.
    {
        // No stop() here: leaving the block is what must end the four processes.
        PipeWireSession session;
        ASSERT_TRUE(session.start()) << session.log().toStdString();
        ids = session.processIds();
    }
    for (qint64 id : ids)
        EXPECT_TRUE(processGone(id)) << "process " << id << " outlived the session";
}

} // namespace
