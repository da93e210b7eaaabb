/*
 * Look-ups over a listed DeviceList, and the listing that fills one on a detached thread. start
 * creates a shared DeviceListing whose thread calls finish once the lister returns. finish sets
 * found and done under lock and wakes waitFor through ended. isDone, waitFor and result read that
 * state under the same lock, so the owner can poll or wait from its own thread. listNow is start,
 * then waitFor, then result, so a late answer reads as a default DeviceList.
 */
#include "DeviceListing.h"

#include "AudioInterfaces.h"

#include <chrono>
#include <thread>

const ListedDevice *DeviceList::find(Side side, const QString &serverId, const QString &description,
                                     bool *ambiguous) const
{
    if (ambiguous)
        *ambiguous = false;
    const auto onSide = [side](const ListedDevice &d) { return side == Side::Input ? d.isInput() : d.isOutput(); };
    // A given identifier settles the look-up: the description is not consulted, even where the
    // identifier matches no device.
    if (!serverId.isEmpty()) {
        for (const ListedDevice &d : devices)
            if (onSide(d) && d.serverId == serverId)
                return &d;
        return nullptr;
    }
    if (description.isEmpty())
        return nullptr;
    const ListedDevice *found = nullptr;
    for (const ListedDevice &d : devices) {
        if (!onSide(d) || d.description != description)
            continue;
        if (found) {
            // Two of one description, and nothing to tell which was meant: the user chooses.
            if (ambiguous)
                *ambiguous = true;
            return nullptr;
        }
        found = &d;
    }
    return found;
}

const ListedDevice *DeviceList::defaultDevice(Side side) const
{
    for (const ListedDevice &d : devices) {
        // Only the input side skips monitors; on either side the first match in list order wins.
        if (side == Side::Input && d.isInput() && d.defaultInput && !d.monitor)
            return &d;
        if (side == Side::Output && d.isOutput() && d.defaultOutput)
            return &d;
    }
    return nullptr;
}

int DeviceList::countDescribed(Side side, const QString &description) const
{
    int n = 0;
    for (const ListedDevice &d : devices)
        if ((side == Side::Input ? d.isInput() : d.isOutput()) && d.description == description)
            ++n;
    return n;
}

std::shared_ptr<DeviceListing> DeviceListing::start(int storedNumber, int waitMs)
{
    auto listing = std::make_shared<DeviceListing>(storedNumber);
    // The thread holds the listing until it ends, so that an owner who stopped waiting may let
    // go of it at any time.
    std::thread([listing, waitMs] { listing->finish(AudioInterfaces::listDevices(listing->interfaceNumber, waitMs)); })
        .detach();
    return listing;
}

DeviceList DeviceListing::listNow(int storedNumber, int waitMs)
{
    std::shared_ptr<DeviceListing> listing = start(storedNumber, waitMs);
    // Whether or not the wait timed out, result gives a default DeviceList (Status::NoAnswer)
    // until finish runs; the thread still holds the listing after this returns.
    listing->waitFor(waitMs);
    return listing->result();
}

bool DeviceListing::isDone() const
{
    std::lock_guard<std::mutex> hold(lock);
    return done;
}

bool DeviceListing::waitFor(int ms) const
{
    std::unique_lock<std::mutex> hold(lock);
    return ended.wait_for(hold, std::chrono::milliseconds(ms), [this] { return done; });
}

DeviceList DeviceListing::result() const
{
    std::lock_guard<std::mutex> hold(lock);
    return done ? found : DeviceList();
}

void DeviceListing::finish(DeviceList list)
{
    std::lock_guard<std::mutex> hold(lock);
    // Called once, from the thread start created; done only ever goes from false to true.
    found = std::move(list);
    done = true;
    ended.notify_all();
}

bool DeviceList::hasDefaults() const
{
    for (const ListedDevice &d : devices)
        if (d.defaultInput || d.defaultOutput)
            return true;
    return false;
}
