/*
 * Stamps each event with its type's next serial and later checks that stamp against the newest
 * handed out.
 */
#include "Evento.h"

int Evento::lastSerial[Evento::LastType + 1] = {};

Evento::Evento(int type)
    : QEvent(static_cast<QEvent::Type>(type))
{
    if (isEventoType(type)) {
        serial = (lastSerial[type] + 1) % SerialModulus;
        lastSerial[type] = serial;
    }
}

Evento::~Evento() = default;

bool Evento::isNewest() const
{
    const int t = static_cast<int>(type());
    // Types outside the range carry no serial and always act.
    return !isEventoType(t) || serial == lastSerial[t];
}
