#include "AppSettings.h"

#include "AudioInterfaces.h"

#include <QFile>
#include <QSettings>
#include <QStringList>

namespace {

const char organisation[] = "Orvenna Research/Kalvoro";
const char application[] = "Config";
const char obsoleteApplication[] = "KRDUBLAX";

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

QSettings *openSettingsFile()
{
    return new QSettings(QSettings::IniFormat, QSettings::UserScope,
                         QString::fromLatin1(organisation), QString::fromLatin1(application));
}

// QSettings keeps the first error it met for the rest of its life, so a store that once met a
// damaged file or a full disk would report every later save as failed. A fresh object starts
// clean.
void reopenAfterError(QSettings *&file)
{
    if (file->status() == QSettings::NoError)
        return;
    delete file;
    file = openSettingsFile();
}

bool fileHolds(const QSettings &expected)
{
    // The object that wrote still carries the error of the damaged file it replaced, so ask a
    // fresh reader whether the file now holds what was written.
    QSettings reader(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromLatin1(organisation), QString::fromLatin1(application));
    if (reader.status() != QSettings::NoError)
        return false;
    const QStringList keys = expected.allKeys();
    if (reader.allKeys().size() != keys.size())
        return false;
    for (const QString &key : keys)
        if (reader.value(key).toString() != expected.value(key).toString())
            return false;
    return true;
}

} // namespace

AppSettings::AppSettings()
    : settingsFile(openSettingsFile())
{
    firstExecution = true;
    setDefaults();
    removeObsoleteFile();
}

AppSettings::~AppSettings()
{
    delete settingsFile;
}

void AppSettings::setDefaults()
{
    defaultPlayBackDeviceName = QStringLiteral("Não definido");
    defaultPlayBackDeviceId = 0;
    defaultPlayBackDeviceChannels = 1;
    defaultRecordDeviceName = QStringLiteral("Não definido");
    defaultRecordDeviceId = 0;
    defaultRecordDeviceChannels = 2;
    defaultSampleRate = 22050;
    defaultBufferSize = 512;
    defaultNmrBuffers = 3;
    defaultApiNumber = AudioInterfaces::Desktop;
    defaultApiName = AudioInterfaces::apiName(AudioInterfaces::Desktop);

    defaultTimeVis = false;
    defaultSpecVis = false;
    defaultAdvnVis = false;

    defaultDelayValue = 40;
    defaultPitchValue = 0;
    defaultVolumnValue = 50;
    defaultAlgorithm = 0;
    defaultAutoSave = true;
    defaultAutoStart = false;
    defaultFirstExecution = true;
}

void AppSettings::resetToDefaults()
{
    currentPlayBackDeviceName = defaultPlayBackDeviceName;
    playBackDeviceId = defaultPlayBackDeviceId;
    playBackDeviceChannels = defaultPlayBackDeviceChannels;
    currentRecordDeviceName = defaultRecordDeviceName;
    recordDeviceId = defaultRecordDeviceId;
    recordDeviceChannels = defaultRecordDeviceChannels;
    sampleRate = defaultSampleRate;
    bufferSize = defaultBufferSize;
    nmrBuffers = defaultNmrBuffers;
    apiNumber = defaultApiNumber;
    apiName = defaultApiName;

    timeVis = defaultTimeVis;
    specVis = defaultSpecVis;
    advnVis = defaultAdvnVis;

    delayValue = defaultDelayValue;
    pitchValue = defaultPitchValue;
    volumnValue = defaultVolumnValue;
    algorithm = defaultAlgorithm;
    autoSave = defaultAutoSave;
    autoStart = defaultAutoStart;
}

bool AppSettings::setApiNumber(int number)
{
    apiNumber = number;
    if (!AudioInterfaces::isValidStoredNumber(number))
        return false;
    apiName = AudioInterfaces::apiName(number);
    return true;
}

void AppSettings::setPlayBackDeviceName(const QString &name)
{
    currentPlayBackDeviceName = name;
}

void AppSettings::setRecordDeviceName(const QString &name)
{
    currentRecordDeviceName = name;
}

QString AppSettings::playBackDeviceName() const
{
    return currentPlayBackDeviceName;
}

QString AppSettings::recordDeviceName() const
{
    return currentRecordDeviceName;
}

QString AppSettings::fileName() const
{
    return settingsFile->fileName();
}

void AppSettings::removeObsoleteFile()
{
    QSettings obsolete(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromLatin1(organisation), QString::fromLatin1(obsoleteApplication));
    const QString path = obsolete.fileName();
    QFile::remove(path);
}

bool AppSettings::load()
{
    audioSettingsInvalid = false;
    QSettings &s = *settingsFile;
    // Picks up changes made to the file since the store was opened (or since the last load).
    s.sync();

    s.beginGroup(QStringLiteral("IniInfo"));
    iniVersion = s.value(QStringLiteral("IniVersion"), 0).toInt();
    s.endGroup();

    s.beginGroup(QStringLiteral("AudioIO"));
    currentPlayBackDeviceName = s.value(QStringLiteral("PlayBackDeviceName"), defaultPlayBackDeviceName).toString();
    playBackDeviceId = s.value(QStringLiteral("PlayBackDeviceId"), defaultPlayBackDeviceId).toInt();
    playBackDeviceChannels = s.value(QStringLiteral("PlayBackDeviceChannels"), defaultPlayBackDeviceChannels).toInt();
    currentRecordDeviceName = s.value(QStringLiteral("RecordDeviceName"), defaultRecordDeviceName).toString();
    recordDeviceId = s.value(QStringLiteral("RecordDeviceId"), defaultRecordDeviceId).toInt();
    recordDeviceChannels = s.value(QStringLiteral("RecordDeviceChannels"), defaultRecordDeviceChannels).toInt();
    sampleRate = s.value(QStringLiteral("SampleRate"), defaultSampleRate).toInt();
    bufferSize = s.value(QStringLiteral("BufferSize"), defaultBufferSize).toInt();
    nmrBuffers = s.value(QStringLiteral("NmrBuffers"), defaultNmrBuffers).toInt();
    apiNumber = s.value(QStringLiteral("APINumber"), defaultApiNumber).toInt();
    s.endGroup();

    s.beginGroup(QStringLiteral("GUI"));
    timeVis = s.value(QStringLiteral("timeVis"), defaultTimeVis).toBool();
    specVis = s.value(QStringLiteral("specVis"), defaultSpecVis).toBool();
    advnVis = s.value(QStringLiteral("advnVis"), defaultAdvnVis).toBool();
    s.endGroup();

    s.beginGroup(QStringLiteral("Settings"));
    delayValue = s.value(QStringLiteral("delayValue"), defaultDelayValue).toInt();
    pitchValue = s.value(QStringLiteral("pitchValue"), defaultPitchValue).toInt();
    volumnValue = s.value(QStringLiteral("volumnValue"), defaultVolumnValue).toInt();
    algorithm = s.value(QStringLiteral("algorithm"), defaultAlgorithm).toInt();
    autoSave = s.value(QStringLiteral("autoSave"), defaultAutoSave).toBool();
    autoStart = s.value(QStringLiteral("autoStart"), defaultAutoStart).toBool();
    firstExecution = s.value(QStringLiteral("firstExecution"), defaultFirstExecution).toBool();
    s.endGroup();

    // A damaged file: what could be read stays, and the caller asks the user for a new
    // configuration. The values still go through the checks below, because the owners pass
    // them on to the engine and the controls, and a damaged file is exactly where a wild value
    // comes from; a bad one brings back the defaults without marking the devices as invalid.
    const bool damaged = s.status() != QSettings::NoError;

    if (!inRange(sampleRate, 8000, 44100))
        audioSettingsInvalid = true;
    if (bufferSize != 128 && bufferSize != 256 && bufferSize != 512 && bufferSize != 1024)
        audioSettingsInvalid = true;
    if (!inRange(nmrBuffers, 2, 8))
        audioSettingsInvalid = true;
    // Only once both factors are known to be small, so the product cannot overflow.
    if (!audioSettingsInvalid && nmrBuffers * bufferSize > 4096)
        audioSettingsInvalid = true;
    if (playBackDeviceChannels > 2)
        audioSettingsInvalid = true;
    if (recordDeviceChannels > 2)
        audioSettingsInvalid = true;
    if (!setApiNumber(apiNumber))
        audioSettingsInvalid = true;
    if (!inRange(delayValue, 40, 200))
        audioSettingsInvalid = true;
    if (!inRange(pitchValue, -100, 100))
        audioSettingsInvalid = true;
    if (!inRange(volumnValue, 0, 100))
        audioSettingsInvalid = true;
    if (algorithm != 0 && algorithm != 1)
        audioSettingsInvalid = true;

    if (damaged) {
        if (audioSettingsInvalid)
            resetToDefaults();
        audioSettingsInvalid = false;
        return false;
    }
    if (audioSettingsInvalid) {
        resetToDefaults();
        return false;
    }
    return true;
}

bool AppSettings::save()
{
    lastSaveFailed = false;
    reopenAfterError(settingsFile);
    QSettings &s = *settingsFile;
    // Only a damaged file on disk leaves a fresh object in error; the rewrite below replaces it.
    const bool overwritingDamagedFile = s.status() != QSettings::NoError;

    s.clear();

    s.beginGroup(QStringLiteral("AudioIO"));
    s.setValue(QStringLiteral("PlayBackDeviceName"), currentPlayBackDeviceName);
    s.setValue(QStringLiteral("PlayBackDeviceId"), playBackDeviceId);
    s.setValue(QStringLiteral("PlayBackDeviceChannels"), playBackDeviceChannels);
    s.setValue(QStringLiteral("RecordDeviceName"), currentRecordDeviceName);
    s.setValue(QStringLiteral("RecordDeviceId"), recordDeviceId);
    s.setValue(QStringLiteral("RecordDeviceChannels"), recordDeviceChannels);
    s.setValue(QStringLiteral("SampleRate"), sampleRate);
    s.setValue(QStringLiteral("BufferSize"), bufferSize);
    s.setValue(QStringLiteral("NmrBuffers"), nmrBuffers);
    s.setValue(QStringLiteral("APINumber"), apiNumber);
    s.endGroup();

    s.beginGroup(QStringLiteral("GUI"));
    s.setValue(QStringLiteral("timeVis"), timeVis);
    s.setValue(QStringLiteral("specVis"), specVis);
    s.setValue(QStringLiteral("advnVis"), advnVis);
    s.endGroup();

    s.beginGroup(QStringLiteral("Settings"));
    s.setValue(QStringLiteral("delayValue"), delayValue);
    s.setValue(QStringLiteral("pitchValue"), pitchValue);
    s.setValue(QStringLiteral("volumnValue"), volumnValue);
    s.setValue(QStringLiteral("algorithm"), algorithm);
    s.setValue(QStringLiteral("autoSave"), autoSave);
    s.setValue(QStringLiteral("autoStart"), autoStart);
    s.setValue(QStringLiteral("firstExecution"), firstExecution);
    s.endGroup();

    s.beginGroup(QStringLiteral("IniInfo"));
    s.setValue(QStringLiteral("IniVersion"), iniVersion);
    s.endGroup();

    s.sync();

    bool written = s.status() == QSettings::NoError;
    if (!written && overwritingDamagedFile) {
        written = fileHolds(s);
        // The error belonged to the file just replaced; later loads must not see it.
        if (written)
            reopenAfterError(settingsFile);
    }
    if (!written) {
        lastSaveFailed = true;
        return false;
    }
    return true;
}
