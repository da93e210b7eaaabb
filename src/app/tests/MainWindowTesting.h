#pragma once
// What the main window's tests share: writing the settings file the window starts from, and
// a settings set whose devices open on the private JACK server of a test.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QVariant>

#include "AppSettings.h"
#include "AudioInterfaces.h"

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

} // namespace MainWindowTesting
