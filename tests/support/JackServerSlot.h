#pragma once
// Starting a private JACK server on a busy machine.
//
// JACK admits only a few servers per machine at once ("Too many servers already active"), and
// parallel tests of several groups each run their own. A test that finds no free slot waits
// for one instead of failing.

#include "JackDummyServer.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

inline bool startJackServerWhenFree(JackDummyServer &server, int timeoutMs = 180000)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (server.start())
            return true;
        server.stop();
        // Spread the retries of tests that wait at the same time.
        QThread::msleep(300 + QRandomGenerator::global()->bounded(900));
    }
    return false;
}
