#pragma once
// What the program tells a user whose desktop sound server has no default device at all: it
// has no devices, or it is PipeWire and its session manager (wireplumber), which makes the
// devices, keeps the defaults and links each stream to its device, is not running. One text for
// the start-up message, a failed start and the options dialog's failed test.

#include <QString>

class NoDefaultsNotice
{
public:
    // serverName: what the server calls itself, as the failure told it; shownName stands in
    // where it is empty.
    static QString text(const QString &serverName, const QString &shownName);
};
