#pragma once
// JACK keeps the servers of a machine in a small shared registry with eight places. A server
// that ends without unregistering (killed outright, or ended with its test on a time-out) keeps
// its place until a server of the same name starts again; test servers are named per process,
// so that never happens by itself and, one leftover at a time, the places run out for every
// test on the machine ("Too many servers already active").
//
// releaseStaleServers() finds the places held by test servers that no longer run, of tests that
// have ended, and frees each the way JACK itself does: a server of that name starts, takes the
// place over, and ends cleanly.
// The layout read here is that of JACK 1.9 (Debian 12): a 24-byte header, then eight entries
// of a process id and a 257-byte name "jack-<uid>:<server>:", padded to 264 bytes.

#include "ChildProcess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <cstring>

namespace JackRegistry {

struct Entry
{
    qint64 pid = 0;
    QString server;
};

inline QList<Entry> entries()
{
    QList<Entry> list;
    QFile file(QStringLiteral("/dev/shm/jack-shm-registry"));
    if (!file.open(QIODevice::ReadOnly))
        return list;
    const QByteArray bytes = file.read(24 + 8 * 264);
    const QRegularExpression pattern(QStringLiteral("^jack-\\d+:(.+):$"));
    for (int i = 0; i < 8 && 24 + (i + 1) * 264 <= bytes.size(); ++i) {
        const char *entry = bytes.constData() + 24 + i * 264;
        qint32 pid = 0;
        std::memcpy(&pid, entry, sizeof pid);
        const QString name = QString::fromLatin1(entry + 4, static_cast<int>(qstrnlen(entry + 4, 257)));
        const QRegularExpressionMatch match = pattern.match(name);
        if (pid > 0 && match.hasMatch())
            list.append({pid, match.captured(1)});
    }
    return list;
}

// A process id can be reused; only a running jackd holds its place rightly.
inline bool isRunningServer(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "jackd";
}

// Frees the places of servers that no longer run, or whose test no longer runs; returns how
// many were freed.
inline int releaseStaleServers()
{
    int freed = 0;
    for (const Entry &e : entries()) {
        // Test servers are named "kalvoro-test-<test process>-<n>". While that test still runs
        // it may have ended its server on purpose and count on it staying away.
        const QRegularExpressionMatch owner =
            QRegularExpression(QStringLiteral("^kalvoro-test-(\\d+)-\\d+$")).match(e.server);
        if (!owner.hasMatch() || QFile::exists(QStringLiteral("/proc/%1").arg(owner.captured(1))))
            continue;
        if (isRunningServer(e.pid)) {
            // A server its test left running (a test killed before its servers could learn it
            // was gone): ending it cleanly gives the place back.
            ::kill(static_cast<pid_t>(e.pid), SIGTERM);
            QElapsedTimer ending;
            ending.start();
            while (isRunningServer(e.pid) && ending.elapsed() < 5000)
                QThread::msleep(20);
            freed += isRunningServer(e.pid) ? 0 : 1;
            continue;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), e.server);
        env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
        ChildProcess server;
        server.setProcessEnvironment(env);
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("jackd"), {QStringLiteral("-n"), e.server, QStringLiteral("-d"),
                                               QStringLiteral("dummy"), QStringLiteral("-r"), QStringLiteral("22050"),
                                               QStringLiteral("-p"), QStringLiteral("512")});
        if (!server.waitForStarted(5000))
            continue;
        QElapsedTimer timer;
        timer.start();
        bool up = false;
        while (!up && timer.elapsed() < 5000 && !server.waitForFinished(0)) {
            QProcess lsp;
            lsp.setProcessEnvironment(env);
            lsp.start(QStringLiteral("jack_lsp"), QStringList());
            up = lsp.waitForFinished(5000) && lsp.exitStatus() == QProcess::NormalExit && lsp.exitCode() == 0;
            if (!up)
                QThread::msleep(50);
        }
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
        freed += up ? 1 : 0;
    }
    return freed;
}

} // namespace JackRegistry
