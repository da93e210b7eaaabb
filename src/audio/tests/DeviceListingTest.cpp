// The desktop interface's listing, the one the options dialog shows and the stream opens from:
// how a stored choice is found in a list (by the server's identifier, by a description only
// where it is unique), and what a private PulseAudio daemon lists: two sinks of one
// description both there and told apart by their names, monitors as the server describes them
// and never the default input, a missing server told from one that does not answer.

#include "DeviceListing.h"
#include "AudioInterfaces.h"
#include "ProcessFreeze.h"
#include "PulseServer.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Side = DeviceList::Side;

ListedDevice sink(const char *id, const char *description, bool isDefault = false)
{
    ListedDevice d;
    d.serverId = QString::fromUtf8(id);
    d.description = QString::fromUtf8(description);
    d.outputChannels = 2;
    d.defaultOutput = isDefault;
    return d;
}

ListedDevice source(const char *id, const char *description, bool monitor, bool isDefault = false)
{
    ListedDevice d;
    d.serverId = QString::fromUtf8(id);
    d.description = QString::fromUtf8(description);
    d.inputChannels = 2;
    d.monitor = monitor;
    d.defaultInput = isDefault;
    return d;
}

// Two headsets of one model, the second the server's default, and a source named like a sink.
DeviceList twoHeadsets()
{
    DeviceList list;
    list.status = DeviceList::Status::Listed;
    list.devices = {sink("usbA", "Headset"), sink("usbB", "Headset", true), sink("speakers", "Speakers"),
                    source("usbA.monitor", "Monitor of Headset", true, true), source("mic", "Mic", false),
                    source("speakers", "Speakers", false)};
    return list;
}

struct FindCase
{
    const char *what;
    Side side;
    const char *serverId;
    const char *description;
    const char *expected; // serverId of the device found, nullptr for none
    bool ambiguous;
};

void PrintTo(const FindCase &c, std::ostream *os)
{
    *os << c.what;
}

class FindInList : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(FindInList, FindsTheStoredChoiceAndNoOther)
{
    const FindCase &c = GetParam();
    const DeviceList list = twoHeadsets();
    bool ambiguous = !c.ambiguous;
    const ListedDevice *found = list.find(c.side, QString::fromUtf8(c.serverId), QString::fromUtf8(c.description),
                                          &ambiguous);
    if (c.expected) {
        ASSERT_NE(found, nullptr) << c.what;
        EXPECT_EQ(found->serverId, QString::fromUtf8(c.expected)) << c.what;
    } else {
        EXPECT_EQ(found, nullptr) << c.what;
    }
    EXPECT_EQ(ambiguous, c.ambiguous) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindInList,
    ::testing::Values(
        FindCase{"the first of two alike, by name, though the other is the default", Side::Output, "usbA", "Headset",
                 "usbA", false},
        FindCase{"the second of two alike, by name", Side::Output, "usbB", "Headset", "usbB", false},
        FindCase{"a name that is gone finds no other device of its description", Side::Output, "usbC", "Headset",
                 nullptr, false},
        FindCase{"a name that is gone finds no device of another description either", Side::Output, "gone",
                 "Speakers", nullptr, false},
        FindCase{"a file without names: a unique description", Side::Output, "", "Speakers", "speakers", false},
        FindCase{"a file without names: two of that description, the user chooses", Side::Output, "", "Headset",
                 nullptr, true},
        FindCase{"a sink's name is not looked for among the sources", Side::Input, "usbA", "Headset", nullptr, false},
        FindCase{"a source and a sink of one description: the side tells them apart", Side::Input, "", "Speakers",
                 "speakers", false},
        FindCase{"a monitor by the server's own description", Side::Input, "", "Monitor of Headset", "usbA.monitor",
                 false},
        FindCase{"nothing stored finds nothing", Side::Input, "", "", nullptr, false}),
    [](const ::testing::TestParamInfo<FindCase> &info) { return "case" + std::to_string(info.index); });

TEST(DeviceListDefaults, AMonitorIsNeverTheDefaultInput)
{
    DeviceList list = twoHeadsets();
    EXPECT_EQ(list.defaultDevice(Side::Input), nullptr);
    ASSERT_NE(list.defaultDevice(Side::Output), nullptr);
    EXPECT_EQ(list.defaultDevice(Side::Output)->serverId, QStringLiteral("usbB"));
    list.devices[4].defaultInput = true;
    ASSERT_NE(list.defaultDevice(Side::Input), nullptr);
    EXPECT_EQ(list.defaultDevice(Side::Input)->serverId, QStringLiteral("mic"));
    EXPECT_EQ(list.countDescribed(Side::Output, QStringLiteral("Headset")), 2);
}

const ListedDevice *byId(const DeviceList &list, const QString &id)
{
    for (const ListedDevice &d : list.devices)
        if (d.serverId == id)
            return &d;
    return nullptr;
}

// Two headsets of one model and a speaker, as null sinks of a private daemon.
QStringList headsetModules()
{
    return {QStringLiteral("module-null-sink sink_name=usbA rate=48000 sink_properties=device.description=Headset"),
            QStringLiteral("module-null-sink sink_name=usbB rate=48000 sink_properties=device.description=Headset"),
            QStringLiteral("module-null-sink sink_name=speakers rate=44100 sink_properties=device.description=Speakers")};
}

TEST(DeviceListingPulse, ListsEverySinkAndSourceByTheServersNames)
{
    PulseServer server(headsetModules());
    ASSERT_TRUE(server.start()) << server.log().constData();
    ASSERT_EQ(server.runClient(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("usbB")}), 0);

    const DeviceList list = DeviceListing::listNow(AudioInterfaces::Desktop, DeviceListing::AnswerWaitMs);
    ASSERT_EQ(list.status, DeviceList::Status::Listed) << list.error.toStdString();
    EXPECT_FALSE(list.serverName.isEmpty());
    EXPECT_GT(list.serverRate, 0);

    for (const char *id : {"usbA", "usbB"}) {
        const ListedDevice *d = byId(list, QString::fromUtf8(id));
        ASSERT_NE(d, nullptr) << id;
        EXPECT_EQ(d->description, QStringLiteral("Headset"));
        EXPECT_EQ(d->outputChannels, 2);
        EXPECT_EQ(d->inputChannels, 0);
        EXPECT_EQ(d->nativeRate, 48000);
        EXPECT_TRUE(std::find(d->sampleRates.begin(), d->sampleRates.end(), 22050) != d->sampleRates.end());

        const ListedDevice *monitor = byId(list, QString::fromUtf8(id) + QStringLiteral(".monitor"));
        ASSERT_NE(monitor, nullptr) << id;
        EXPECT_TRUE(monitor->monitor);
        EXPECT_EQ(monitor->description, QStringLiteral("Monitor of Headset"));
        EXPECT_EQ(monitor->inputChannels, 2);
    }
    EXPECT_EQ(byId(list, QStringLiteral("speakers"))->nativeRate, 44100);
    EXPECT_EQ(list.countDescribed(Side::Output, QStringLiteral("Headset")), 2);
    EXPECT_TRUE(byId(list, QStringLiteral("usbB"))->defaultOutput);
    EXPECT_FALSE(byId(list, QStringLiteral("usbA"))->defaultOutput);
    ASSERT_NE(list.defaultDevice(Side::Output), nullptr);
    EXPECT_EQ(list.defaultDevice(Side::Output)->serverId, QStringLiteral("usbB"));
    // The daemon's default source is a monitor: no default input for a new user.
    EXPECT_EQ(list.defaultDevice(Side::Input), nullptr);
    const ListedDevice *first = list.find(Side::Output, QStringLiteral("usbA"), QStringLiteral("Headset"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->serverId, QStringLiteral("usbA"));
}

TEST(DeviceListingPulse, NoServerIsToldFromAServerThatDoesNotAnswer)
{
    {
        PulseServer server(headsetModules());
        ASSERT_TRUE(server.start()) << server.log().constData();
        ProcessFreeze stopped(server.processId(), 60000);
        ASSERT_TRUE(stopped.isStopped());
        // A listing started while the server is stopped has not ended when a bounded wait on it
        // gives up; the one of the bounded lister ends by itself, as not answered.
        std::shared_ptr<DeviceListing> listing = DeviceListing::start(AudioInterfaces::Desktop, 1000);
        EXPECT_FALSE(listing->waitFor(200));
        EXPECT_EQ(listing->result().status, DeviceList::Status::NoAnswer);
        ASSERT_TRUE(listing->waitFor(30000));
        EXPECT_EQ(listing->result().status, DeviceList::Status::NoAnswer);
        EXPECT_TRUE(listing->result().devices.empty());
        stopped.resume();
        const DeviceList after = DeviceListing::listNow(AudioInterfaces::Desktop, DeviceListing::AnswerWaitMs);
        EXPECT_EQ(after.status, DeviceList::Status::Listed);
    }
    qputenv("PULSE_SERVER", "unix:/nonexistent/kalvoro-no-pulse");
    const DeviceList none = DeviceListing::listNow(AudioInterfaces::Desktop, DeviceListing::AnswerWaitMs);
    EXPECT_EQ(none.status, DeviceList::Status::NoServer);
    EXPECT_FALSE(none.error.isEmpty());
}

} // namespace
