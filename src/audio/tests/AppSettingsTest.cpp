// The settings store read from and written to real INI files. Every test points the user
// settings folder at a temporary folder of its own.

#include "AppSettings.h"
#include "PipeWaits.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <sys/stat.h>

namespace {

class AppSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed temporary folder is fatal here: gtest skips the test body after a fatal failure
        // in SetUp, so no test runs without its own folder.
        ASSERT_TRUE(folder.isValid());
        // This must happen before any AppSettings is built, because the store finds its file
        // through QSettings' user-scope path; configDir and configFile repeat the two-level folder
        // nesting the store is expected to use, which FileLivesInNestedOrganisationFolders checks.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
        configDir = folder.path() + QStringLiteral("/Orvenna Research/Kalvoro");
        configFile = configDir + QStringLiteral("/Config.ini");
    }

    // A valid file in the layout the store writes, with some keys replaced or removed
    // (an empty value removes the key).
    void writeFile(const std::map<std::string, std::string> &changes = {})
    {
        // The baseline gives every key the store loads a value that the validation accepts, so a
        // test that changes one key sees only that key's effect; LoadsEveryStoredValue reads each
        // of these values back.
        std::map<std::string, std::map<std::string, std::string>> groups = {
            {"AudioIO", {{"PlayBackDeviceName", "Mic"}, {"PlayBackDeviceId", "3"},
                         {"PlayBackDeviceChannels", "1"}, {"RecordDeviceName", "Phones"},
                         {"RecordDeviceId", "4"}, {"RecordDeviceChannels", "2"},
                         {"SampleRate", "44100"}, {"BufferSize", "256"}, {"NmrBuffers", "4"},
                         {"APINumber", "5"}}},
            {"GUI", {{"timeVis", "true"}, {"specVis", "false"}, {"advnVis", "true"}}},
            {"Settings", {{"delayValue", "120"}, {"pitchValue", "-30"}, {"volumnValue", "70"},
                          {"algorithm", "1"}, {"autoSave", "false"}, {"autoStart", "true"},
                          {"firstExecution", "false"}}},
            {"IniInfo", {{"IniVersion", "3"}}},
        };
        // Each change key is "Group/Key", split at the first slash, so "Settings/note" gives group
        // "Settings" and key "note"; operator[] creates a missing group, which lets tests add
        // groups the store does not know, such as "Other". A key without a slash gives npos, so
        // the group and the key both become the whole string.
        for (const auto &change : changes) {
            const auto slash = change.first.find('/');
            auto &group = groups[change.first.substr(0, slash)];
            const std::string key = change.first.substr(slash + 1);
            // An empty value erases the key rather than writing "Key=", which is how
            // MissingVolumeReadsFifty gets an absent key instead of an empty one.
            if (change.second.empty())
                group.erase(key);
            else
                group[key] = change.second;
        }
        // std::map keeps groups and keys sorted, so the text is the same on every run: groups come
        // out as AudioIO, GUI, IniInfo, then any added ones such as Other, then Settings, each
        // with its keys in byte order.
        std::string text;
        for (const auto &group : groups) {
            text += "[" + group.first + "]\n";
            for (const auto &kv : group.second)
                text += kv.first + "=" + kv.second + "\n";
        }
        // fromStdString keeps the bytes as they are, so UTF-8 text or escape sequences in a change
        // value reach the file unaltered.
        writeRaw(QByteArray::fromStdString(text));
    }

    void writeRaw(const QByteArray &bytes)
    {
        // The nested folders do not exist yet in a fresh temporary folder; Truncate makes sure a
        // shorter write leaves no tail of an earlier file. The QFile closes at the end of the
        // scope, so the bytes are on disk before a store is built.
        ASSERT_TRUE(QDir().mkpath(configDir));
        QFile file(configFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray readRaw() const
    {
        QFile file(configFile);
        // A file that cannot be opened, for example one that is absent, reads as an empty array,
        // so a content check fails instead of crashing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // These are the values after a load without a file, after resetToDefaults, and after a
    // rejected or damaged file. firstExecution and iniVersion are left out because the tests check
    // separately that those survive a reset; apiNumber 6 must come with the name LINUX_PULSE.
    static void expectDefaultValues(const AppSettings &s)
    {
        EXPECT_EQ(s.playBackDeviceName(), QStringLiteral("Não definido"));
        EXPECT_EQ(s.recordDeviceName(), QStringLiteral("Não definido"));
        EXPECT_EQ(s.playBackDeviceId, 0);
        EXPECT_EQ(s.playBackDeviceChannels, 1);
        EXPECT_EQ(s.recordDeviceId, 0);
        EXPECT_EQ(s.recordDeviceChannels, 2);
        EXPECT_EQ(s.sampleRate, 22050);
        EXPECT_EQ(s.bufferSize, 512);
        EXPECT_EQ(s.nmrBuffers, 3);
        EXPECT_EQ(s.apiNumber, 6);
        EXPECT_EQ(s.apiName, QStringLiteral("LINUX_PULSE"));
        EXPECT_FALSE(s.timeVis);
        EXPECT_FALSE(s.specVis);
        EXPECT_FALSE(s.advnVis);
        EXPECT_EQ(s.delayValue, 40);
        EXPECT_EQ(s.pitchValue, 0);
        EXPECT_EQ(s.volumnValue, 50);
        EXPECT_EQ(s.algorithm, 0);
        EXPECT_TRUE(s.autoSave);
        EXPECT_FALSE(s.autoStart);
    }

    // Owns the temporary tree; its destructor removes the tree with everything the test wrote.
    QTemporaryDir folder;
    QString configDir;
    QString configFile;
};

TEST_F(AppSettingsTest, FileLivesInNestedOrganisationFolders)
{
    AppSettings s;
    // Both sides go through absoluteFilePath, so the store's file name must resolve to the path
    // SetUp built.
    EXPECT_EQ(QFileInfo(s.fileName()).absoluteFilePath(), QFileInfo(configFile).absoluteFilePath());
}

TEST_F(AppSettingsTest, FirstRunWithoutFileReadsDefaults)
{
    // Without a file, firstExecution is true before and after load, load still succeeds without
    // marking anything invalid, and iniVersion reads 0.
    AppSettings s;
    EXPECT_TRUE(s.firstExecution);
    EXPECT_TRUE(s.load());
    EXPECT_FALSE(s.audioSettingsInvalid);
    EXPECT_TRUE(s.firstExecution);
    EXPECT_EQ(s.iniVersion, 0);
    expectDefaultValues(s);
}

TEST_F(AppSettingsTest, LoadsEveryStoredValue)
{
    writeFile();
    // apiNumber 5 must come back with the name UNIX_JACK, although the baseline file stores no
    // name, only the number.
    AppSettings s;
    ASSERT_TRUE(s.load());
    EXPECT_EQ(s.playBackDeviceName(), QStringLiteral("Mic"));
    EXPECT_EQ(s.playBackDeviceId, 3);
    EXPECT_EQ(s.playBackDeviceChannels, 1);
    EXPECT_EQ(s.recordDeviceName(), QStringLiteral("Phones"));
    EXPECT_EQ(s.recordDeviceId, 4);
    EXPECT_EQ(s.recordDeviceChannels, 2);
    EXPECT_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.bufferSize, 256);
    EXPECT_EQ(s.nmrBuffers, 4);
    EXPECT_EQ(s.apiNumber, 5);
    EXPECT_EQ(s.apiName, QStringLiteral("UNIX_JACK"));
    EXPECT_TRUE(s.timeVis);
    EXPECT_FALSE(s.specVis);
    EXPECT_TRUE(s.advnVis);
    EXPECT_EQ(s.delayValue, 120);
    EXPECT_EQ(s.pitchValue, -30);
    EXPECT_EQ(s.volumnValue, 70);
    EXPECT_EQ(s.algorithm, 1);
    EXPECT_FALSE(s.autoSave);
    EXPECT_TRUE(s.autoStart);
    EXPECT_FALSE(s.firstExecution);
    EXPECT_EQ(s.iniVersion, 3);
}

// One table row: the suffix of the test's name, the changes applied to the baseline file, and
// whether load should accept the result.
struct ValidationCase
{
    const char *name;
    std::map<std::string, std::string> changes;
    bool valid;
};

// Mixes the file fixture with a parameter, so each row of validationCases runs as its own test in
// a fresh temporary folder.
class AppSettingsValidation : public AppSettingsTest,
                              public ::testing::WithParamInterface<ValidationCase>
{
};

TEST_P(AppSettingsValidation, AcceptsOrRestoresDefaults)
{
    // A rejected file sets audioSettingsInvalid and puts every checked value back to its default;
    // an accepted one keeps the baseline device name "Mic".
    const ValidationCase &c = GetParam();
    writeFile(c.changes);
    AppSettings s;
    EXPECT_EQ(s.load(), c.valid);
    EXPECT_EQ(s.audioSettingsInvalid, !c.valid);
    // The stored firstExecution and IniVersion survive either way.
    EXPECT_FALSE(s.firstExecution);
    EXPECT_EQ(s.iniVersion, 3);
    if (c.valid)
        EXPECT_EQ(s.playBackDeviceName(), QStringLiteral("Mic"));
    else
        expectDefaultValues(s);
}

// The rows test each range at its edges: sample rate 8000 passes while 7999 and 44101 fail; delay
// 200 passes and 39 and 201 fail; buffer size 128 passes and 300 fails; 1024 buffers of size with
// 4 buffers pass but with 5 fail; buffer counts 1 and 9 fail. Channel counts of 0 or below and
// negative device ids pass while 3 channels fails, and an unreadable boolean leaves the file
// valid.
const ValidationCase validationCases[] = {
    {"Buffers1024x5", {{"AudioIO/BufferSize", "1024"}, {"AudioIO/NmrBuffers", "5"}}, false},
    {"Buffers1024x4", {{"AudioIO/BufferSize", "1024"}, {"AudioIO/NmrBuffers", "4"}}, true},
    {"BufferSize128", {{"AudioIO/BufferSize", "128"}}, true},
    {"BufferSize300", {{"AudioIO/BufferSize", "300"}}, false},
    {"NmrBuffers1", {{"AudioIO/NmrBuffers", "1"}}, false},
    {"NmrBuffers9", {{"AudioIO/BufferSize", "128"}, {"AudioIO/NmrBuffers", "9"}}, false},
    {"NmrBuffersHuge", {{"AudioIO/NmrBuffers", "2147483647"}}, false},
    {"SampleRate8000", {{"AudioIO/SampleRate", "8000"}}, true},
    {"SampleRate7999", {{"AudioIO/SampleRate", "7999"}}, false},
    {"SampleRate44101", {{"AudioIO/SampleRate", "44101"}}, false},
    {"SampleRateText", {{"AudioIO/SampleRate", "fast"}}, false},
    {"ApiNumber8", {{"AudioIO/APINumber", "8"}}, false},
    {"ApiNumberMinus1", {{"AudioIO/APINumber", "-1"}}, false},
    {"ApiNumber0", {{"AudioIO/APINumber", "0"}}, true},
    {"InputChannels0", {{"AudioIO/PlayBackDeviceChannels", "0"}}, true},
    {"InputChannelsNegative", {{"AudioIO/PlayBackDeviceChannels", "-4"}}, true},
    {"InputChannels3", {{"AudioIO/PlayBackDeviceChannels", "3"}}, false},
    {"OutputChannels3", {{"AudioIO/RecordDeviceChannels", "3"}}, false},
    {"DeviceIdNegative", {{"AudioIO/RecordDeviceId", "-7"}}, true},
    {"Delay39", {{"Settings/delayValue", "39"}}, false},
    {"Delay200", {{"Settings/delayValue", "200"}}, true},
    {"Delay201", {{"Settings/delayValue", "201"}}, false},
    {"PitchMinus100", {{"Settings/pitchValue", "-100"}}, true},
    {"Pitch101", {{"Settings/pitchValue", "101"}}, false},
    {"VolumeMinus1", {{"Settings/volumnValue", "-1"}}, false},
    {"Volume100", {{"Settings/volumnValue", "100"}}, true},
    {"Algorithm2", {{"Settings/algorithm", "2"}}, false},
    {"BooleanGarbage", {{"GUI/timeVis", "maybe"}}, true},
};

// The name generator gives each instance its row's name, so a failure reads as
// Table/AppSettingsValidation.AcceptsOrRestoresDefaults/Delay201; gtest needs these names unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, AppSettingsValidation, ::testing::ValuesIn(validationCases),
                         [](const ::testing::TestParamInfo<ValidationCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(AppSettingsTest, ApiNumberZeroNamesUnspecified)
{
    writeFile({{"AudioIO/APINumber", "0"}});
    AppSettings s;
    ASSERT_TRUE(s.load());
    EXPECT_EQ(s.apiNumber, 0);
    // Number 0 is one of the valid numbers and has a name of its own.
    EXPECT_EQ(s.apiName, QStringLiteral("UNSPECIFIED"));
}

TEST_F(AppSettingsTest, UnknownApiNumberKeepsTheName)
{
    AppSettings s;
    s.resetToDefaults();
    // An unknown number is stored but setApiNumber returns false and leaves apiName as it was,
    // here the default LINUX_PULSE; a later known number renames it.
    EXPECT_FALSE(s.setApiNumber(8));
    EXPECT_EQ(s.apiNumber, 8);
    EXPECT_EQ(s.apiName, QStringLiteral("LINUX_PULSE"));
    EXPECT_TRUE(s.setApiNumber(5));
    EXPECT_EQ(s.apiName, QStringLiteral("UNIX_JACK"));
}

TEST_F(AppSettingsTest, MissingVolumeReadsFifty)
{
    writeFile({{"Settings/volumnValue", ""}});
    AppSettings s;
    ASSERT_TRUE(s.load());
    // An absent volume key reads as 50 without rejecting the file, and the other stored values,
    // such as the delay of 120, are kept.
    EXPECT_EQ(s.volumnValue, 50);
    EXPECT_EQ(s.delayValue, 120);
}

TEST_F(AppSettingsTest, SaveThenLoadRoundTrip)
{
    {
        // The inner scope ends the first store before the second one exists, so the second load
        // sees only what save wrote. The device names carry commas, quotes, semicolons, an equals
        // sign and non-ASCII letters, which the INI encoding must carry through unchanged.
        AppSettings s;
        ASSERT_TRUE(s.load());
        s.setPlayBackDeviceName(QStringLiteral("Microfone (USB), canal \"A\""));
        s.playBackDeviceId = 2;
        s.playBackDeviceChannels = 1;
        s.setRecordDeviceName(QStringLiteral("Auscultadores; saída=1"));
        s.recordDeviceId = 7;
        s.recordDeviceChannels = 2;
        s.sampleRate = 32000;
        s.bufferSize = 1024;
        s.nmrBuffers = 4;
        EXPECT_TRUE(s.setApiNumber(5));
        s.timeVis = true;
        s.specVis = true;
        s.advnVis = true;
        s.delayValue = 200;
        s.pitchValue = -100;
        s.volumnValue = 0;
        s.algorithm = 1;
        s.autoSave = false;
        s.autoStart = true;
        s.firstExecution = false;
        s.iniVersion = 9;
        ASSERT_TRUE(s.save());
        EXPECT_FALSE(s.lastSaveFailed);
    }
    AppSettings s;
    ASSERT_TRUE(s.load());
    EXPECT_EQ(s.playBackDeviceName(), QStringLiteral("Microfone (USB), canal \"A\""));
    EXPECT_EQ(s.playBackDeviceId, 2);
    EXPECT_EQ(s.recordDeviceName(), QStringLiteral("Auscultadores; saída=1"));
    EXPECT_EQ(s.recordDeviceId, 7);
    EXPECT_EQ(s.sampleRate, 32000);
    EXPECT_EQ(s.bufferSize, 1024);
    EXPECT_EQ(s.nmrBuffers, 4);
    EXPECT_EQ(s.apiNumber, 5);
    EXPECT_EQ(s.apiName, QStringLiteral("UNIX_JACK"));
    EXPECT_TRUE(s.timeVis);
    EXPECT_TRUE(s.specVis);
    EXPECT_TRUE(s.advnVis);
    EXPECT_EQ(s.delayValue, 200);
    EXPECT_EQ(s.pitchValue, -100);
    EXPECT_EQ(s.volumnValue, 0);
    EXPECT_EQ(s.algorithm, 1);
    EXPECT_FALSE(s.autoSave);
    EXPECT_TRUE(s.autoStart);
    EXPECT_FALSE(s.firstExecution);
    EXPECT_EQ(s.iniVersion, 9);

    // Booleans are stored as words, in the four groups.
    const QByteArray text = readRaw();
    EXPECT_TRUE(text.contains("autoStart=true"));
    EXPECT_TRUE(text.contains("autoSave=false"));
    for (const char *group : {"[AudioIO]", "[GUI]", "[Settings]", "[IniInfo]"})
        EXPECT_TRUE(text.contains(group)) << group;
}

TEST_F(AppSettingsTest, SaveDropsKeysWrittenByOthers)
{
    // Save writes only the keys the store knows: a stranger key in a known group and a whole
    // unknown group are gone after one load and save, while known values such as the record device
    // name stay.
    writeFile({{"AudioIO/Foreign", "1"}, {"Other/Key", "x"}});
    AppSettings s;
    ASSERT_TRUE(s.load());
    ASSERT_TRUE(s.save());
    const QByteArray text = readRaw();
    EXPECT_FALSE(text.contains("Foreign"));
    EXPECT_FALSE(text.contains("[Other]"));
    EXPECT_TRUE(text.contains("RecordDeviceName=Phones"));
}

TEST_F(AppSettingsTest, MalformedFileFailsLoadWithoutMarkingDevices)
{
    // An unclosed group header and control bytes make the file one Qt cannot parse; load fails but
    // audioSettingsInvalid stays false, unlike the out-of-range rows of the validation table, and
    // absent keys read their defaults.
    writeRaw("[AudioIO\nSampleRate=32000\nBufferSize=256\n\x01\xff\xfe garbage \x00 ]]]\n");
    AppSettings s;
    EXPECT_FALSE(s.load());
    EXPECT_FALSE(s.audioSettingsInvalid);
    // Missing keys read their defaults.
    EXPECT_EQ(s.delayValue, 40);
    EXPECT_EQ(s.nmrBuffers, 3);
}

TEST_F(AppSettingsTest, MalformedFileWithWildValuesFallsBackToDefaults)
{
    // Even though Qt could read some values here, a damaged file's out-of-range numbers leave
    // every value at its default.
    writeRaw("[AudioIO\n[AudioIO]\nBufferSize=99999\nSampleRate=-5\n[Settings]\ndelayValue=100000\n");
    AppSettings s;
    EXPECT_FALSE(s.load());
    EXPECT_FALSE(s.audioSettingsInvalid);
    expectDefaultValues(s);
}

TEST_F(AppSettingsTest, SaveRepairsMalformedFile)
{
    writeRaw("[AudioIO\nSampleRate=32000\n");
    AppSettings s;
    EXPECT_FALSE(s.load());
    // After a failed load, save writes a file that the same store and a new store both load
    // without error.
    EXPECT_TRUE(s.save());
    EXPECT_FALSE(s.lastSaveFailed);
    EXPECT_TRUE(s.load());
    AppSettings other;
    EXPECT_TRUE(other.load());
}

TEST_F(AppSettingsTest, UnreadableFileFailsLoad)
{
    // A folder where the file should be cannot be read, even by the administrator.
    ASSERT_TRUE(QDir().mkpath(configFile));
    // A folder where the file should be makes load fail without marking the audio settings
    // invalid, and every value stays at its default.
    AppSettings s;
    EXPECT_FALSE(s.load());
    EXPECT_FALSE(s.audioSettingsInvalid);
    expectDefaultValues(s);
}

TEST_F(AppSettingsTest, SaveThatCannotWriteIsReported)
{
    AppSettings s;
    ASSERT_TRUE(s.load());
    s.delayValue = 150;
    // Replacing the file with a folder after a successful load makes save fail and set
    // lastSaveFailed, while the value in memory survives for the next try.
    ASSERT_TRUE(QDir().mkpath(configFile));
    EXPECT_FALSE(s.save());
    EXPECT_TRUE(s.lastSaveFailed);
    EXPECT_EQ(s.delayValue, 150);

    // Once the obstacle is gone the next save succeeds and says so.
    ASSERT_TRUE(QDir(configFile).removeRecursively());
    // With the folder removed the same store saves, clears the flag, and a new store reads 150
    // from the file.
    EXPECT_TRUE(s.save());
    EXPECT_FALSE(s.lastSaveFailed);
    AppSettings other;
    ASSERT_TRUE(other.load());
    EXPECT_EQ(other.delayValue, 150);
}

TEST_F(AppSettingsTest, SaveIntoMissingFolderThatCannotBeCreated)
{
    // A plain file named like the organisation folder.
    QFile blocker(folder.path() + QStringLiteral("/Orvenna Research"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AppSettings s;
    s.resetToDefaults();
    // Save must create the organisation folder; a plain file of that name blocks it, so save fails
    // and sets lastSaveFailed. The store here was reset rather than loaded.
    EXPECT_FALSE(s.save());
    EXPECT_TRUE(s.lastSaveFailed);
}

TEST_F(AppSettingsTest, ResetToDefaultsKeepsFirstExecutionAndVersion)
{
    writeFile();
    AppSettings s;
    ASSERT_TRUE(s.load());
    ASSERT_FALSE(s.firstExecution);
    // resetToDefaults restores every value expectDefaultValues checks, but firstExecution and
    // iniVersion keep what the file gave.
    s.resetToDefaults();
    EXPECT_FALSE(s.firstExecution);
    EXPECT_EQ(s.iniVersion, 3);
    expectDefaultValues(s);
}

TEST_F(AppSettingsTest, ObsoleteFileIsRemovedAtConstruction)
{
    const QString obsolete = configDir + QStringLiteral("/KRDUBLAX.ini");
    ASSERT_TRUE(QDir().mkpath(configDir));
    {
        // The inner scope closes the QFile, so the obsolete file's bytes are on disk before the
        // store is built.
        QFile file(obsolete);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[x]\ny=1\n");
    }
    writeFile();
    AppSettings s;
    // Only the obsolete file goes at construction; the current file written just before stays.
    EXPECT_FALSE(QFile::exists(obsolete));
    EXPECT_TRUE(QFile::exists(configFile));
    // No obsolete file is no error.
    AppSettings again;
    EXPECT_TRUE(again.load());
}

TEST_F(AppSettingsTest, DestructionWritesNothing)
{
    {
        // Neither construction, reset nor destruction writes: with no explicit save no file
        // appears.
        AppSettings s;
        s.resetToDefaults();
    }
    EXPECT_FALSE(QFile::exists(configFile));
}

// A value Qt would read as a serialised list of billions of elements: it must count as a
// damaged file, wherever it stands and however it is spelled, and the next save must write a
// clean file (the rewrite once went through the old content and ended the program there).
TEST_F(AppSettingsTest, SerialisedValueWithAHugeCountIsADamagedFile)
{
    // Every row reuses this one serialised value; the rows change only where it stands and how its
    // tag is written.
    const QByteArray hugeList = "@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)";
    struct Case
    {
        const char *what;
        QByteArray line;
        QByteArray group;
    };
    const Case cases[] = {
        {"as a key the store reads", "PlayBackDeviceName=" + hugeList, "AudioIO"},
        {"in a group the store does not know", "Key=" + hugeList, "Other"},
        {"as an element of a list", "Key=a, " + hugeList, "Other"},
        {"with its @ written as an escape", "Key=\\x40Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)", "Other"},
        {"as a date", "Key=@DateTime(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)", "Settings"},
        {"with the tag's letters escaped", "Key=@\\x56\\x61riant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)", "Other"},
        {"with quotes inside the tag", "Key=@Var\"\"iant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)", "Other"},
        {"in a line joined across LF CR", "Key=@Vari\\\n\rant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)", "Other"},
        // The store reads UTF-8, whose decoder drops a byte-order mark where a run of text begins.
        {"after a byte-order mark", "PlayBackDeviceName=\xef\xbb\xbf" + hugeList, "AudioIO"},
        {"after an escape and a byte-order mark", "Key=a, \\q\xef\xbb\xbf" + hugeList, "Other"},
    };
    for (const Case &c : cases) {
        // Every row writes the same valid AudioIO lines before the bad one, so reading the default
        // 22050 instead of 44100 shows that the valid part of a damaged file is dropped as well.
        writeRaw("[AudioIO]\nSampleRate=44100\nBufferSize=256\n[" + c.group + "]\n" + c.line + "\n");
        AppSettings s;
        EXPECT_FALSE(s.load()) << c.what;
        EXPECT_FALSE(s.audioSettingsInvalid) << c.what;
        // Nothing of a damaged file is trusted.
        EXPECT_EQ(s.sampleRate, 22050) << c.what;
        EXPECT_EQ(s.playBackDeviceName(), QStringLiteral("Não definido")) << c.what;
        // A changed delay shows the save writes the values in memory; the next store must read 90
        // from a file that holds neither tag.
        s.delayValue = 90;
        EXPECT_TRUE(s.save()) << c.what;
        EXPECT_FALSE(s.lastSaveFailed) << c.what;
        const QByteArray text = readRaw();
        EXPECT_FALSE(text.contains("Variant")) << c.what;
        EXPECT_FALSE(text.contains("DateTime")) << c.what;
        AppSettings next;
        EXPECT_TRUE(next.load()) << c.what;
        EXPECT_EQ(next.delayValue, 90) << c.what;
    }
}

// A file past what the store can hold in memory (damaged on disk, or anything but settings):
// it once ended the program at the load. It counts as damaged, unread, and the next save
// writes a clean file.
TEST_F(AppSettingsTest, FileOverTwoGiBIsADamagedFile)
{
    ASSERT_TRUE(QDir().mkpath(configDir));
    // The file is made larger than two gibibytes before any store exists.
    ASSERT_TRUE(TestFiles::writeSparse(configFile, TestFiles::overTwoGiB));
    AppSettings s;
    EXPECT_FALSE(s.load());
    EXPECT_FALSE(s.audioSettingsInvalid);
    EXPECT_EQ(s.sampleRate, 22050);
    s.delayValue = 90;
    EXPECT_TRUE(s.save());
    // Under 4096 bytes after the save means the file was replaced, not written into or kept at its
    // size.
    EXPECT_LT(QFileInfo(configFile).size(), 4096);
    AppSettings next;
    EXPECT_TRUE(next.load());
    EXPECT_EQ(next.delayValue, 90);
}

// A name that only looks like a serialised value is an ordinary string.
TEST_F(AppSettingsTest, NameBeginningWithAnAtSignRoundTrips)
{
    writeFile();
    AppSettings s;
    ASSERT_TRUE(s.load());
    // A leading @ or an @DateTime( inside a name must be written so that it reads back as the same
    // plain string.
    s.setPlayBackDeviceName(QStringLiteral("@Variant(Mic)"));
    s.setRecordDeviceName(QStringLiteral("Phones @DateTime(1)"));
    ASSERT_TRUE(s.save());
    AppSettings next;
    ASSERT_TRUE(next.load());
    EXPECT_EQ(next.playBackDeviceName(), QStringLiteral("@Variant(Mic)"));
    EXPECT_EQ(next.recordDeviceName(), QStringLiteral("Phones @DateTime(1)"));
}

// A file Qt reads with a complaint that save() then replaces whole: the save succeeded and must
// say so, and so must the loads that follow. A save that cannot reach the file still fails.
TEST_F(AppSettingsTest, SaveOverAFileQtComplainedAboutReportsWhatHappened)
{
    struct Case
    {
        const char *what;
        QByteArray prefix;
        QByteArray suffix;
    };
    // Each row is a file that Qt reads but complains about: a line without an equals sign in an
    // unknown group, a leading UTF-8 byte-order mark, or both.
    const Case cases[] = {
        {"a line that is not key=value in an unknown group", "", "[Other]\njust some words\n"},
        {"a byte-order mark", "\xef\xbb\xbf", ""},
        {"both", "\xef\xbb\xbf", "[Other]\nno equals sign here\n"},
    };
    for (const Case &c : cases) {
        writeRaw(c.prefix + "[AudioIO]\nSampleRate=44100\nBufferSize=256\nNmrBuffers=4\n" + c.suffix);
        AppSettings s;
        // The result of this load is not checked; what matters is that the valid AudioIO values
        // are still read, shown by the sample rate of 44100.
        s.load();
        EXPECT_EQ(s.sampleRate, 44100) << c.what;
        s.delayValue = 150;
        EXPECT_TRUE(s.save()) << c.what;
        EXPECT_FALSE(s.lastSaveFailed) << c.what;
        const QByteArray text = readRaw();
        EXPECT_TRUE(text.contains("delayValue=150")) << c.what;
        EXPECT_FALSE(text.contains("[Other]")) << c.what;
        // Once save has replaced the file whole, later loads and saves on it succeed.
        EXPECT_TRUE(s.load()) << c.what;
        EXPECT_TRUE(s.save()) << c.what;

        // The same file, but the place of the file taken before the save: that save fails.
        writeRaw(c.prefix + "[AudioIO]\nSampleRate=44100\n" + c.suffix);
        AppSettings blocked;
        blocked.load();
        // Load has already run against the real file; only then is the file swapped for a folder,
        // so the failure comes from the save alone. The folder is removed so the next row starts
        // clean.
        ASSERT_TRUE(QFile::remove(configFile));
        ASSERT_TRUE(QDir().mkpath(configFile));
        EXPECT_FALSE(blocked.save()) << c.what;
        EXPECT_TRUE(blocked.lastSaveFailed) << c.what;
        ASSERT_TRUE(QDir(configFile).removeRecursively());
    }
}

// Non-ASCII device names come back exactly, from a file with a byte-order mark, from one
// without, and from one an earlier release wrote in UTF-8 without the mark, over two starts.
TEST_F(AppSettingsTest, NonAsciiDeviceNamesRoundTripOverTwoStarts)
{
    // Accented Latin letters take two bytes in UTF-8 and the last character of the output name
    // takes three, so both lengths of sequence are covered.
    const QString input = QStringLiteral("Micro étude");
    const QString output = QStringLiteral("Auscultadores ção 声");
    struct Case
    {
        const char *what;
        QByteArray prefix;
    };
    const Case cases[] = {{"with a byte-order mark", "\xef\xbb\xbf"}, {"in UTF-8 without the mark", ""}};
    for (const Case &c : cases) {
        writeRaw(c.prefix + "[AudioIO]\nPlayBackDeviceName=" + input.toUtf8() + "\nRecordDeviceName="
                 + output.toUtf8() + "\n[Settings]\nfirstExecution=false\n");
        // Three load and save rounds per file: the first reads the hand-written bytes, the later
        // ones read what the store itself wrote, so its own encoding must read back to the same
        // strings.
        for (int start = 0; start < 3; ++start) {
            AppSettings s;
            EXPECT_TRUE(s.load()) << c.what << ", start " << start;
            EXPECT_EQ(s.playBackDeviceName(), input) << c.what << ", start " << start;
            EXPECT_EQ(s.recordDeviceName(), output) << c.what << ", start " << start;
            EXPECT_TRUE(s.save()) << c.what << ", start " << start;
        }
    }
    // And names Qt wrote as escapes read as before.
    writeRaw("[AudioIO]\nPlayBackDeviceName=Micro \\xe9tude\n");
    AppSettings s;
    // The Qt escape \xe9 must read as é, giving the same string as the input name above.
    EXPECT_TRUE(s.load());
    EXPECT_EQ(s.playBackDeviceName(), input);
}

TEST_F(AppSettingsTest, PipeWhereAFileBelongsIsUnreadableAndNeverWaitedFor)
{
    // Each pass puts a named pipe at one of the two paths the store touches at load: the settings
    // file or the obsolete file it deletes.
    ASSERT_TRUE(QDir().mkpath(configDir));
    const QString obsolete = configDir + QStringLiteral("/KRDUBLAX.ini");
    for (const QString &fifo : {configFile, obsolete}) {
        // Both paths are cleared first, so the second pass does not start with the first pass's
        // pipe still there.
        QFile::remove(configFile);
        QFile::remove(obsolete);
        // Mode 0600 lets only the owner read and write; opening a named pipe for reading blocks
        // until a writer opens it, which is the wait endsWithoutWaitingOnPipe must not see.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        bool loaded = true;
        bool saved = true;
        QString name;
        const bool inTime = endsWithoutWaitingOnPipe(
            [&] {
                AppSettings s;
                loaded = s.load();
                name = s.fileName();
                saved = s.save();
            },
            fifo);
        EXPECT_TRUE(inTime) << fifo.toStdString();
        EXPECT_EQ(name, configFile);
        // A pipe at the settings path makes load and save fail and is left as it is, never a
        // regular file; a pipe at the obsolete path does not stop the store, and it is removed
        // like the obsolete file.
        if (fifo == configFile) {
            EXPECT_FALSE(loaded);
            // The pipe is not replaced or written to.
            EXPECT_FALSE(saved);
            EXPECT_FALSE(QFileInfo(configFile).isFile());
        } else {
            EXPECT_TRUE(loaded);
            EXPECT_TRUE(saved);
            EXPECT_FALSE(QFileInfo::exists(obsolete));
        }
    }
}

// Lines Qt reads into a number or into nothing, as a user's own note: the file is sound, every
// value the user set is read, and a save keeps them.
TEST_F(AppSettingsTest, HarmlessSerialisedValuesKeepTheUsersValues)
{
    // Each note looks like a serialised value; the test expects Qt to read it as a string, a
    // number or nothing, and the first is a quoted plain string.
    const char *const notes[] = {
        "note=\"@Variant(my mic)\"",
        "note=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)",
        "note=@Variant(\\0\\0\\0\\x1\\x1)",
        "note=@DateTime(late evening)",
        "note=a, @Variant(\\0\\0\\0\\x6\\0\\0\\0\\0\\0\\0\\0\\0)",
    };
    for (const char *note : notes) {
        // The note sits in Settings, a group the store reads, next to keys whose changed values
        // are checked after the load and after the save.
        writeFile({{"Settings/delayValue", "77"}, {"Settings/pitchValue", "13"}, {"AudioIO/APINumber", "5"},
                   {"Settings/note", note}});
        AppSettings s;
        EXPECT_TRUE(s.load()) << note;
        EXPECT_EQ(s.delayValue, 77) << note;
        EXPECT_EQ(s.pitchValue, 13) << note;
        EXPECT_EQ(s.apiNumber, 5) << note;
        // An empty set-aside name means no .damaged copy was made, which is checked on disk again
        // after the save.
        EXPECT_TRUE(s.setAsideFile().isEmpty()) << note;
        EXPECT_TRUE(s.save()) << note;
        AppSettings next;
        EXPECT_TRUE(next.load()) << note;
        EXPECT_EQ(next.delayValue, 77) << note;
        EXPECT_FALSE(QFileInfo::exists(configFile + QStringLiteral(".damaged"))) << note;
    }
}

// A file the store cannot read as it stands is set aside whole before anything is written: the
// copy holds the user's bytes, the next save writes a fresh file beside it, and a second damaged
// file takes the next free name.
TEST_F(AppSettingsTest, DamagedFileIsSetAsideNeverOverwritten)
{
    const QByteArray sound = "[AudioIO]\nSampleRate=44100\nAPINumber=5\n[Settings]\ndelayValue=77\n";
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Each row is one kind of damage. Most add a line after the valid prefix, the broken header
    // comes before it, and the over-the-cap row adds a comment line of maxFileBytes bytes, so the
    // file is larger than the cap.
    const Case cases[] = {
        {"a list Qt would allocate for", sound + "note=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n"},
        {"a user type looked up by name", sound + "note=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\0\\x4\\x61\\x62\\x63\\0)\n"},
        {"over the cap", sound + "; " + QByteArray(int(AppSettings::maxFileBytes), 'x') + "\n"},
        {"a broken group header", "[AudioIO\nSampleRate=32000\n" + sound},
        {"an invalid value", sound + "pitchValue=500\n"},
    };
    for (const Case &c : cases) {
        // The folder is emptied before each row so that both set-aside names start free.
        for (const QString &name : QDir(configDir).entryList(QDir::Files))
            QFile::remove(QDir(configDir).filePath(name));
        // The same bytes are written twice: the first failing load moves them to .damaged and the
        // second, with that name taken, to .damaged.2.
        for (const QString &aside : {configFile + QStringLiteral(".damaged"), configFile + QStringLiteral(".damaged.2")}) {
            writeRaw(c.bytes);
            AppSettings s;
            EXPECT_FALSE(s.load()) << c.what;
            EXPECT_EQ(s.setAsideFile(), aside) << c.what;
            // The file was moved away, not kept: configFile no longer exists, and the copy holds
            // exactly the bytes that were written, before the save and after it.
            EXPECT_FALSE(s.damagedFileKept()) << c.what;
            EXPECT_EQ(TestFiles::readAll(aside), c.bytes) << c.what;
            EXPECT_FALSE(QFileInfo::exists(configFile)) << c.what;
            s.delayValue = 90;
            EXPECT_TRUE(s.save()) << c.what;
            EXPECT_EQ(TestFiles::readAll(aside), c.bytes) << c.what;
            AppSettings next;
            EXPECT_TRUE(next.load()) << c.what;
            EXPECT_EQ(next.delayValue, 90) << c.what;
            // The fresh file loads cleanly, so nothing is set aside again.
            EXPECT_TRUE(next.setAsideFile().isEmpty()) << c.what;
        }
    }
}

// When no name is free beside it, the damaged file stays where it is and no save replaces it.
TEST_F(AppSettingsTest, DamagedFileThatCannotBeSetAsideIsNeverWritten)
{
    const QByteArray damaged = "[Settings]\ndelayValue=77\nnote=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)\n";
    writeRaw(damaged);
    ASSERT_TRUE(TestFiles::writeAll(configFile + QStringLiteral(".damaged"), "taken"));
    // Takes .damaged and .damaged.2 to .damaged.999; with all these names taken, the test expects
    // the store to find none free.
    for (int n = 2; n < 1000; ++n)
        ASSERT_TRUE(TestFiles::writeAll(configFile + QStringLiteral(".damaged.%1").arg(n), "taken"));
    AppSettings s;
    EXPECT_FALSE(s.load());
    EXPECT_TRUE(s.setAsideFile().isEmpty());
    // With no free name the damaged file stays in place: damagedFileKept says so, the save refuses
    // and sets lastSaveFailed, and the bytes on disk are unchanged.
    EXPECT_TRUE(s.damagedFileKept());
    EXPECT_FALSE(s.save());
    EXPECT_TRUE(s.lastSaveFailed);
    EXPECT_EQ(readRaw(), damaged);
}

} // namespace
