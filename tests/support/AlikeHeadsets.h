#pragma once
// A desktop sound server with a microphone and two headsets of one model ("Headset", with the
// server's names usbA and usbB), as tests of the desktop interface's devices need it: plain
// PulseAudio with null sinks (the microphone is a sink's monitor, kept sounding as a room
// would), or a private PipeWire session through its PulseAudio server (the microphone its
// virtual source). Either exports PULSE_SERVER for the test's own clients when it starts.

#include "PipeWireSession.h"
#include "PulseClients.h"
#include "PulseServer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// A desktop server with a microphone and two headsets of one model ("Headset", usbA and
// usbB): plain PulseAudio with null sinks (the microphone is a sink's monitor), or a private
// PipeWire session through its PulseAudio server (the microphone a virtual source).
class AlikeHeadsets
{
public:
    explicit AlikeHeadsets(bool onPipeWire) : pipewire(onPipeWire) {}

    bool start(std::string *why)
    {
        if (!pipewire) {
            pulse = std::make_unique<PulseServer>(QStringList{
                QStringLiteral("module-null-sink sink_name=mic rate=48000 sink_properties=device.description=Mic"),
                QStringLiteral("module-null-sink sink_name=usbA rate=48000 sink_properties=device.description=Headset"),
                QStringLiteral("module-null-sink sink_name=usbB rate=48000 sink_properties=device.description=Headset")});
            if (!pulse->start() || !room.start(*pulse, QStringLiteral("mic"))) {
                *why = pulse->log().toStdString();
                return false;
            }
            return true;
        }
        session = std::make_unique<PipeWireSession>();
        if (!session->start() || !session->addSink(QStringLiteral("usbA"), QStringLiteral("Headset"))
            || !session->addSink(QStringLiteral("usbB"), QStringLiteral("Headset"))) {
            *why = session->log().toStdString();
            return false;
        }
        return true;
    }

    QString inputDescription() const { return pipewire ? session->micDescription() : QStringLiteral("Monitor of Mic"); }
    QString inputServerId() const { return pipewire ? session->micName() : QStringLiteral("mic.monitor"); }
    bool onPipeWire() const { return pipewire; }

    // The process that answers PulseAudio's clients (pulseaudio, or pipewire-pulse), and
    // PipeWire's own daemon (0 on plain PulseAudio).
    qint64 pulseProcess() const { return pulse ? pulse->processId() : session->processIds().value(3); }
    qint64 pipewireCore() const { return pulse ? 0 : session->processIds().value(1); }
    // PipeWire only: its session manager ends, the devices stay listed (PipeWireSession).
    bool stopSessionManager() { return session && session->stopSessionManager(); }

    bool setDefaultSink(const QString &name)
    {
        const QStringList args{QStringLiteral("set-default-sink"), name};
        return (pulse ? pulse->runClient(QStringLiteral("pactl"), args) : session->runClient(QStringLiteral("pactl"), args)) == 0;
    }

    std::vector<PulseClients::Stream> streams() const
    {
        return pulse ? PulseClients::streamsOf(*pulse, ::getpid()) : PulseClients::streamsOf(*session, ::getpid());
    }

private:
    bool pipewire;
    std::unique_ptr<PulseServer> pulse;
    std::unique_ptr<PipeWireSession> session;
    PulseClients::SilencePlayer room;
};

