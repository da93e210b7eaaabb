#include "AppSettings.h"

#include "AudioInterfaces.h"
#include "IniSerialisedValues.h"
#include "RegularFile.h"
#include "SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <memory>

namespace {

const char organisation[] = "Orvenna Research/Kalvoro";
const char application[] = "Config";
const char obsoleteApplication[] = "KRDUBLAX";

bool inRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

QSettings *openSettingsFile(const QString &path)
{
    auto *file = new QSettings(path, QSettings::IniFormat);
    // The store writes UTF-8 and reads it back as UTF-8, whether or not the file begins with a
    // byte-order mark (with one, Qt would otherwise switch to UTF-8 for the reading object only
    // and the next start would read the same bytes as Latin-1).
    file->setIniCodec("UTF-8");
    return file;
}

// The store itself writes only numbers, booleans and strings (a string that begins with "@" is
// written with "@@"), so a serialised value comes from someone else: one that Qt reads into a
// number or into nothing is let by, any other marks a damaged file. Looked for as the store's
// QSettings reads the text: as UTF-8.
bool holdsDangerousValue(const QByteArray &bytes)
{
    const QList<IniSerialisedValues::Value> values = IniSerialisedValues::find(bytes, IniSerialisedValues::Codec::Utf8);
    return !std::all_of(values.begin(), values.end(), IniSerialisedValues::isHarmless);
}

} // namespace

AppSettings::AppSettings()
    : path(SettingsLocation::userFile(QSettings::IniFormat, QString::fromLatin1(organisation),
                                      QString::fromLatin1(application)))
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
    playBackDeviceServerId.clear();
    recordDeviceServerId.clear();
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
    return path;
}

QString AppSettings::setAsideFile() const
{
    return setAsidePath;
}

bool AppSettings::damagedFileKept() const
{
    return keptDamaged;
}

void AppSettings::removeObsoleteFile()
{
    // It lies beside the current file. Its name is made here rather than asked of a QSettings
    // object for it, which would read the file first (and wait for ever on a pipe of that name).
    QFile::remove(QFileInfo(path).path() + QLatin1Char('/') + QString::fromLatin1(obsoleteApplication)
                  + QStringLiteral(".ini"));
}

bool AppSettings::load()
{
    audioSettingsInvalid = false;

    // Only a regular file free of serialised objects reaches QSettings; anything else counts
    // as a file that cannot be read, and every key keeps its default.
    bool unreadable = false;
    const RegularFile::Kind kind = RegularFile::kindOf(path);
    if (kind == RegularFile::Kind::Other) {
        unreadable = true;
    } else if (kind == RegularFile::Kind::Regular) {
        QByteArray bytes;
        unreadable = !RegularFile::readAll(path, &bytes, maxFileBytes) || holdsDangerousValue(bytes);
    }
    if (unreadable || kind == RegularFile::Kind::Missing) {
        delete settingsFile;
        settingsFile = nullptr;
    } else if (!settingsFile) {
        settingsFile = openSettingsFile(path);
    } else {
        // Picks up changes made to the file since the last load.
        settingsFile->sync();
    }

    QSettings *s = settingsFile;
    auto value = [s](const char *key, const QVariant &fallback) {
        return s ? s->value(QLatin1String(key), fallback) : fallback;
    };

    iniVersion = value("IniInfo/IniVersion", 0).toInt();

    currentPlayBackDeviceName = value("AudioIO/PlayBackDeviceName", defaultPlayBackDeviceName).toString();
    playBackDeviceId = value("AudioIO/PlayBackDeviceId", defaultPlayBackDeviceId).toInt();
    playBackDeviceChannels = value("AudioIO/PlayBackDeviceChannels", defaultPlayBackDeviceChannels).toInt();
    currentRecordDeviceName = value("AudioIO/RecordDeviceName", defaultRecordDeviceName).toString();
    recordDeviceId = value("AudioIO/RecordDeviceId", defaultRecordDeviceId).toInt();
    recordDeviceChannels = value("AudioIO/RecordDeviceChannels", defaultRecordDeviceChannels).toInt();
    playBackDeviceServerId = value("AudioIO/PlayBackDeviceServerId", QString()).toString();
    recordDeviceServerId = value("AudioIO/RecordDeviceServerId", QString()).toString();
    sampleRate = value("AudioIO/SampleRate", defaultSampleRate).toInt();
    bufferSize = value("AudioIO/BufferSize", defaultBufferSize).toInt();
    nmrBuffers = value("AudioIO/NmrBuffers", defaultNmrBuffers).toInt();
    apiNumber = value("AudioIO/APINumber", defaultApiNumber).toInt();

    timeVis = value("GUI/timeVis", defaultTimeVis).toBool();
    specVis = value("GUI/specVis", defaultSpecVis).toBool();
    advnVis = value("GUI/advnVis", defaultAdvnVis).toBool();

    delayValue = value("Settings/delayValue", defaultDelayValue).toInt();
    pitchValue = value("Settings/pitchValue", defaultPitchValue).toInt();
    volumnValue = value("Settings/volumnValue", defaultVolumnValue).toInt();
    algorithm = value("Settings/algorithm", defaultAlgorithm).toInt();
    autoSave = value("Settings/autoSave", defaultAutoSave).toBool();
    autoStart = value("Settings/autoStart", defaultAutoStart).toBool();
    firstExecution = value("Settings/firstExecution", defaultFirstExecution).toBool();

    // A damaged file: what could be read stays, and the caller asks the user for a new
    // configuration. The values still go through the checks below, because the owners pass
    // them on to the engine and the controls, and a damaged file is exactly where a wild value
    // comes from; a bad one brings back the defaults without marking the devices as invalid.
    const bool damaged = unreadable || (s && s->status() != QSettings::NoError);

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

    // What the next save writes is not what the file holds: the file goes aside first, so that
    // the user's own values are never lost to the defaults.
    setAsidePath.clear();
    keptDamaged = false;
    if ((damaged || audioSettingsInvalid) && kind == RegularFile::Kind::Regular) {
        delete settingsFile;
        settingsFile = nullptr;
        setAsidePath = RegularFile::moveAside(path, QStringLiteral(".damaged"));
        keptDamaged = setAsidePath.isEmpty();
    }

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
    lastSaveFailed = !writeFile();
    return !lastSaveFailed;
}

bool AppSettings::writeFile()
{
    // A pipe, a device or a folder where the file belongs stays as it is, and so does a damaged
    // file that could not be set aside.
    if (keptDamaged || RegularFile::kindOf(path) == RegularFile::Kind::Other)
        return false;
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder))
        return false;

    // The values go into a new file beside the old one, which then takes its place in one
    // step: the old file is never parsed again (a damaged one could end the program there),
    // keys the store does not know are gone, and a failure at any point leaves the old file
    // whole. So the result says exactly whether the file now holds what was saved.
    QString fresh;
    {
        QTemporaryFile reserved(path + QStringLiteral(".XXXXXX"));
        reserved.setAutoRemove(false);
        if (!reserved.open())
            return false;
        fresh = reserved.fileName();
        if (RegularFile::kindOf(path) == RegularFile::Kind::Regular)
            reserved.setPermissions(QFile(path).permissions());
    }

    bool written;
    {
        std::unique_ptr<QSettings> file(openSettingsFile(fresh));
        QSettings &s = *file;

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
        s.setValue(QStringLiteral("PlayBackDeviceServerId"), playBackDeviceServerId);
        s.setValue(QStringLiteral("RecordDeviceServerId"), recordDeviceServerId);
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
        written = s.status() == QSettings::NoError;
    }

    if (written)
        written = RegularFile::replace(fresh, path);
    if (!written) {
        QFile::remove(fresh);
        return false;
    }
    // The reading object holds the file as it was; the next load reads the new one.
    delete settingsFile;
    settingsFile = nullptr;
    return true;
}
