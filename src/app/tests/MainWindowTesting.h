#pragma once
// What the main window's tests share: writing the settings file the window starts from, and
// a settings set whose devices open on the private JACK server of a test.

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

#include "AppSettings.h"
#include "AudioInterfaces.h"
#include "AudioOperations.h"
#include "JackDummyServer.h"
#include "JackServerSlot.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"

namespace MainWindowTesting {

using Values = QMap<QString, QVariant>;

inline QString settingsPath()
{
    return AppSettings().fileName();
}

inline void removeSettings()
{
    const QString path = settingsPath();
    QFileInfo info(path);
    if (info.isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// A configuration that was confirmed in the options dialog, on JACK's "system" device.
inline Values jackConfiguration()
{
    return {
        {QStringLiteral("AudioIO/PlayBackDeviceName"), QStringLiteral("system")},
        {QStringLiteral("AudioIO/PlayBackDeviceId"), 0},
        {QStringLiteral("AudioIO/PlayBackDeviceChannels"), 1},
        {QStringLiteral("AudioIO/RecordDeviceName"), QStringLiteral("system")},
        {QStringLiteral("AudioIO/RecordDeviceId"), 0},
        {QStringLiteral("AudioIO/RecordDeviceChannels"), 2},
        {QStringLiteral("AudioIO/SampleRate"), 22050},
        {QStringLiteral("AudioIO/BufferSize"), 512},
        {QStringLiteral("AudioIO/NmrBuffers"), 3},
        {QStringLiteral("AudioIO/APINumber"), AudioInterfaces::LowLatency},
        {QStringLiteral("Settings/autoSave"), true},
        {QStringLiteral("Settings/autoStart"), false},
        {QStringLiteral("Settings/firstExecution"), false},
    };
}

// Writes a fresh settings file holding exactly these keys (overrides win over the base).
inline void writeSettings(Values values, const Values &overrides = {})
{
    removeSettings();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        values[it.key()] = it.value();
    QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvenna Research/Kalvoro"),
                   QStringLiteral("Config"));
    for (auto it = values.begin(); it != values.end(); ++it)
        file.setValue(it.key(), it.value());
    file.sync();
}

inline void writeRaw(const QByteArray &bytes)
{
    removeSettings();
    const QString path = settingsPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QByteArray readRaw()
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A click well inside a button, as a user's would land.
inline void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// Waits, processing events (deferred deletions too), until the condition holds; generous, for
// a loaded machine.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 30000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Runs the event loop as the program's entry does, until something ends it, or at the latest
// after limitMs, when it returns timedOut: the loop's own result tells what ended it.
inline int runEventLoop(int limitMs, int timedOut = 7)
{
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, qApp, [timedOut] { QCoreApplication::exit(timedOut); });
    limit.start(limitMs);
    return QCoreApplication::exec();
}

// What a failed wait for the window's state prints.
inline QByteArray describe(const MainWindow *w)
{
    return QStringLiteral("uiState %1, engine state %2, error %3 (%4)")
        .arg(w->uiState)
        .arg(w->audioOps->state.load())
        .arg(w->audioOps->errorCode)
        .arg(w->audioOps->streamErrorText)
        .toUtf8();
}

inline bool waitForUiState(const MainWindow *w, int state)
{
    return waitFor([w, state] { return w->uiState == state; });
}

// Whether the options dialog has been shown (and answered) yet.
inline bool sawOptionsDialog(const ModalAnswerer &answerer)
{
    for (const ModalRecord &r : answerer.seen())
        if (r.className == QStringLiteral("AppOptions"))
            return true;
    return false;
}

// Waits until the start-up message and the options dialog have been answered. Where no audio
// interface lists any device the dialog says so in a box of its own instead of opening.
inline bool waitForStartupAnswered(const ModalAnswerer &answerer)
{
    return waitFor([&answerer] {
        return answerer.seen().size() >= 2 && QApplication::activeModalWidget() == nullptr;
    });
}

// A window on the devices of jackConfiguration(), started in UI_READY. On a heavily loaded
// machine JACK may turn a client away (its connection times out), and the start-up test of the
// devices then fails like an unplugged device would; such a window is answered, closed and made
// again. Null, with the reasons in why, when every attempt failed.
inline MainWindow *openReadyWindow(ModalAnswerer &answerer, QByteArray *why, int attempts = 10)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        auto *w = new MainWindow(QLocale::Portuguese);
        if (w->uiState == MainWindow::UI_READY)
            return w;
        *why += describe(w) + '\n';
        qWarning("start-up test of the JACK devices failed: %s", describe(w).constData());
        // The start-up message and the options dialog come first; both are answered.
        waitForStartupAnswered(answerer);
        delete w;
        answerer.clear();
        QTest::qWait(500 * (attempt + 1));
    }
    return nullptr;
}

// Starts the feedback with press (the play button, the tray entry) and waits for UI_RUNNING.
// A start that a loaded JACK server turns away fails like a vanished device (error 4, with its
// message box, which the answerer answers); such a start is forgotten and made again.
inline bool startFeedback(MainWindow *w, ModalAnswerer &answerer, const std::function<void()> &press,
                          QByteArray *why, int attempts = 8)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int seenBefore = answerer.seen().size();
        press();
        const bool settled = waitFor([w] {
            return w->uiState == MainWindow::UI_RUNNING
                   || (w->audioOps->errorCode != AudioOperations::NoError && w->uiState == MainWindow::UI_READY
                       && QApplication::activeModalWidget() == nullptr);
        });
        if (settled && w->uiState == MainWindow::UI_RUNNING)
            return true;
        *why += describe(w) + '\n';
        qWarning("start of the feedback failed: %s", describe(w).constData());
        waitFor([&answerer, seenBefore] { return answerer.seen().size() > seenBefore; }, 5000);
        answerer.clear();
        QTest::qWait(500 * (attempt + 1));
    }
    return false;
}

} // namespace MainWindowTesting
