#pragma once
// The main window's own events: a slot posts one to the window and the window's event filter
// carries the change out when the event comes round.
//
// Every event takes the next serial number of its type. Only the newest event of a type acts,
// so a burst of slider movements is applied once, with the value current when the last one
// arrives; the older ones are dropped unseen.

#include <QEvent>

class Evento : public QEvent
{
public:
    enum Type {
        EV_BYPASS = 2004,
        EV_START = 2005,
        EV_STOPPED = 2007,
        EV_DELAY = 2020,
        EV_PITCH = 2021,
        EV_VOLUME = 2022,
        EV_INIT_MESSAGE = 2031,
    };

    // The range of types that carry a serial number; nothing else in the program uses it.
    static constexpr int FirstType = 2001;
    static constexpr int LastType = 2199;
    // Serial numbers wrap around after this many events of one type.
    static constexpr int SerialModulus = 10000;

    explicit Evento(int type);
    ~Evento() override;

    static bool isEventoType(int type) { return type >= FirstType && type <= LastType; }

    // True when no event of this type has been made since this one.
    bool isNewest() const;

    int serial = 0;

    // The newest serial handed out, by event type. Only the GUI thread makes, posts and filters
    // these events, so the table needs no lock.
    static int lastSerial[LastType + 1];
};
