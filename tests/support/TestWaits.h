#pragma once
// Waiting in tests that talk to a real audio server.

#include "AudioInterfaces.h"
#include "DeviceListing.h"

#include <RtAudio.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <string>

// Waits, delivering the GUI thread's events, until the condition holds; false on the time-out.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

// How long what took, in milliseconds: for an upper bound so generous that only a hang breaks
// it, and for the failure message that says what was measured.
inline qint64 millisecondsTaken(const std::function<void()> &what)
{
    QElapsedTimer timer;
    timer.start();
    what();
    return timer.elapsed();
}

// RtAudio's index of the JACK device of that name, or -1. On a loaded machine RtAudio's look-up
// client may miss the server and see no device at all: look again before giving up.
inline int jackDevice(const std::string &name)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        RtAudio rt(RtAudio::UNIX_JACK);
        for (unsigned int i = 0; i < rt.getDeviceCount(); ++i)
            if (rt.getDeviceInfo(i).name == name)
                return static_cast<int>(i);
        QThread::msleep(250);
    }
    return -1;
}

// The number the program's own listing of the desktop interface gives the device of that
// description (a sink's, or its monitor's "Monitor of ..."), or -1: its place in the listing,
// which follows the daemon's order.
inline int pulseDevice(const std::string &name)
{
    const DeviceList list = DeviceListing::listNow(AudioInterfaces::Desktop, DeviceListing::AnswerWaitMs);
    for (std::size_t i = 0; i < list.devices.size(); ++i)
        if (list.devices[i].description.toStdString() == name)
            return static_cast<int>(i);
    return -1;
}
