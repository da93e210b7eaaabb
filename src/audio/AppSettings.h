#pragma once
// The application's configuration: for every setting the current value and its default,
// loaded from and saved to the one INI file the program keeps.
//
// The owners (main window, options dialog) read and write the current values directly;
// only the two device names go through accessors. Nothing is written to the file except
// through save(), so a crash or an abandoned dialog never leaves a half-written file.
//
// The file: <user settings folder>/Orvenna Research/Kalvoro/Config.ini, in QSettings' INI
// syntax, UTF-8 without a byte-order mark (one at the front is read past):
//   [AudioIO]   PlayBackDeviceName, PlayBackDeviceId, PlayBackDeviceChannels, RecordDeviceName,
//               RecordDeviceId, RecordDeviceChannels, SampleRate, BufferSize, NmrBuffers, APINumber,
//               PlayBackDeviceServerId, RecordDeviceServerId
//   (the ServerId keys: the sound server's own stable name of each device, empty or absent in
//   files written before they were kept; the Name keys keep the device's description)
//   [GUI]       timeVis, specVis, advnVis
//   [IniInfo]   IniVersion
//   [Settings]  delayValue, pitchValue, volumnValue, algorithm, autoSave, autoStart, firstExecution
// one "key=value" line each; numbers in decimal, booleans as true or false, strings with
// QSettings' escapes (control characters as \x.., a leading "@" doubled). A value that QSettings
// would read as a serialised object ("@Variant(...)", "@DateTime(...)") is never written. One
// that Qt reads into a number or into nothing (IniSerialisedValues::isHarmless), as a note
// someone added by hand, is read as Qt reads it; a file holding any other counts as damaged, as
// does one over maxFileBytes, one Qt reports an error in, one with an invalid value and a name
// that is not a regular file.
//
// A file is replaced only by what was read from it: a damaged regular file is set aside beside
// itself at the load (as Config.ini.damaged, .damaged.2, ...), never overwritten, so that the
// user's own values survive in the copy; when it cannot be set aside, save() leaves it as it is.

#include <QString>

class QSettings;

class AppSettings
{
public:
    AppSettings();
    ~AppSettings();

    AppSettings(const AppSettings &) = delete;
    AppSettings &operator=(const AppSettings &) = delete;

    // Reads the file into the current values. False when the file cannot be read (the values
    // read so far stay, audioSettingsInvalid stays clear) or when a value is invalid (every
    // current value is back at its default and audioSettingsInvalid is set).
    bool load();

    // Rewrites the whole file from the current values; keys the program does not know are
    // dropped. False, with lastSaveFailed set, exactly when the file on disk does not hold
    // what was saved (the old file then stays as it was).
    bool save();

    void setDefaults();

    // Every default into its current value; firstExecution and iniVersion keep theirs.
    void resetToDefaults();

    // Stores the number; when it is a known interface number (0 to 7) also the matching API
    // name, and returns true. An unknown number leaves the name as it was.
    bool setApiNumber(int number);

    void setPlayBackDeviceName(const QString &name);
    void setRecordDeviceName(const QString &name);
    QString playBackDeviceName() const;
    QString recordDeviceName() const;

    // An INI file of an early release that nothing reads any more.
    void removeObsoleteFile();

    // The file's location, for messages and tests.
    QString fileName() const;

    // Where the last load set the damaged file aside; empty when it did not. Together with
    // damagedFileKept, for the start-up message.
    QString setAsideFile() const;
    // The last load found the file damaged and could not set it aside: save() then fails
    // rather than write over it.
    bool damagedFileKept() const;

    // Its keys take well under a kilobyte: a larger file counts as damaged, unread.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    // AudioIO. The "PlayBack" device is the capture (input) device, the "Record" device the
    // playback (output) device: the names are as the file has always stored them.
    int apiNumber = 0;
    int defaultApiNumber = 0;
    QString apiName;
    QString defaultApiName;
    QString defaultPlayBackDeviceName;
    QString defaultRecordDeviceName;

    // The server's own names of the two devices, by which they are opened; empty where the
    // file has none (the devices are then found by the name keys' descriptions).
    QString playBackDeviceServerId;
    QString recordDeviceServerId;

    int playBackDeviceId = 0;
    int playBackDeviceChannels = 0;
    int recordDeviceId = 0;
    int recordDeviceChannels = 0;
    int sampleRate = 0;
    int bufferSize = 0;
    int nmrBuffers = 0;
    int defaultPlayBackDeviceId = 0;
    int defaultPlayBackDeviceChannels = 0;
    int defaultRecordDeviceId = 0;
    int defaultRecordDeviceChannels = 0;
    int defaultSampleRate = 0;
    int defaultBufferSize = 0;
    int defaultNmrBuffers = 0;

    // GUI
    bool timeVis = false;
    bool defaultTimeVis = false;
    bool specVis = false;
    bool defaultSpecVis = false;
    bool advnVis = false;
    bool defaultAdvnVis = false;

    // Settings
    int delayValue = 0;
    int defaultDelayValue = 0;
    int pitchValue = 0;
    int defaultPitchValue = 0;
    int volumnValue = 0;
    int defaultVolumnValue = 0;
    int algorithm = 0;
    int defaultAlgorithm = 0;
    bool autoSave = false;
    bool defaultAutoSave = false;
    bool autoStart = false;
    bool defaultAutoStart = false;

    // Set by load() on an invalid value, or by the owner when the devices proved unusable.
    bool audioSettingsInvalid = false;
    bool lastSaveFailed = false;

    bool firstExecution = true;
    bool defaultFirstExecution = true;

    // IniInfo
    int iniVersion = 0;

private:
    bool writeFile();

    // The file's location, fixed at construction.
    QString path;
    // Reads the file once it has been found safe to read; null before, and after a save.
    QSettings *settingsFile = nullptr;
    QString currentPlayBackDeviceName;
    QString currentRecordDeviceName;
    QString setAsidePath;
    bool keptDamaged = false;
};
