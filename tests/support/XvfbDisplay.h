#pragma once
// A private X server (Xvfb) for a test that needs a real display, optionally with a system tray.
//
// start() must run before the QApplication is made: it exports DISPLAY and selects Qt's xcb
// platform, overriding the offscreen platform the tests get by default. Each instance picks a
// display number no other server holds, so parallel tests never share a screen. The tray is
// Debian's trayer, a small stand-alone notification area; Qt reports a tray once it has
// claimed the tray selection, which a test waits for with QSystemTrayIcon::isSystemTrayAvailable.
// runClient() runs X clients on the display, such as setxkbmap for a keyboard layout and
// xdotool for keys pressed on it.

#include "ChildProcess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <unistd.h>

class XvfbDisplay
{
public:
    XvfbDisplay() = default;
    ~XvfbDisplay() { stop(); }

    qint64 processId() const { return server.processId(); }

    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;

    // Starts the server (1024 x 768, 24 bits, unless screen names another size such as
    // "1280x1024x24") and, with withTray, the tray. False when Xvfb could not be started on any
    // free display within the time-out.
    bool start(bool withTray, int timeoutMs = 15000, const QString &screen = QStringLiteral("1024x768x24"))
    {
        screenSize = screen;
        QElapsedTimer timer;
        timer.start();
        const int base = 100 + static_cast<int>(::getpid() % 400) * 2;
        for (int n = base; n < base + 200 && timer.elapsed() < timeoutMs; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            if (startServer(n, timeoutMs - static_cast<int>(timer.elapsed())))
                break;
        }
        if (displayName.isEmpty())
            return false;
        qputenv("DISPLAY", displayName.toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        if (withTray) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), displayName);
            tray.setProcessEnvironment(env);
            tray.setProcessChannelMode(QProcess::MergedChannels);
            tray.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--widthtype"),
                        QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("200"),
                        QStringLiteral("--height"), QStringLiteral("24")});
            if (!tray.waitForStarted(5000))
                return false;
        }
        return true;
    }

    void stop()
    {
        for (QProcess *p : {&tray, &server}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000)) {
                    p->kill();
                    p->waitForFinished(2000);
                }
            }
        }
    }

    QString display() const { return displayName; }

    // Runs an X client (setxkbmap, xdotool, ...) on this display; false when it cannot run or
    // fails. Its output goes to output.
    bool runClient(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) const
    {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), displayName);
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(program, arguments);
        const bool done = client.waitForFinished(30000);
        if (output)
            *output = client.readAll();
        return done && client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    }
    bool trayRunning() const { return tray.state() == QProcess::Running; }

private:
    bool startServer(int n, int timeoutMs)
    {
        const QString name = QStringLiteral(":%1").arg(n);
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-screen"), QStringLiteral("0"),
                                              screenSize, QStringLiteral("-nolisten"),
                                              QStringLiteral("tcp"), QStringLiteral("-noreset")});
        if (!server.waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        while (timer.elapsed() < timeoutMs) {
            // Another test took the same number a moment earlier: the server gives up at once.
            if (server.state() != QProcess::Running) {
                server.waitForFinished(1000);
                return false;
            }
            if (QFile::exists(socket)) {
                displayName = name;
                return true;
            }
            QThread::msleep(20);
        }
        server.kill();
        server.waitForFinished(2000);
        return false;
    }

    QString displayName;
    QString screenSize;
    ChildProcess server;
    ChildProcess tray;
};
