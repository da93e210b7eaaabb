#pragma once
// What the program tells a user whose JACK server runs at a rate it does not offer on JACK
// (44100 Hz only): the server's rate, and how to run JACK or PipeWire at 44100 Hz. One text for
// the options dialog, the start-up message and a failed start.

#include <QString>

class JackRateNotice
{
public:
    // The rate the program offers on JACK.
    static constexpr int OfferedRate = 44100;

    static QString text(int serverRate, const QString &product);
};
