/*
 * Builds the one translatable notice for a JACK server running at a rate the program does not
 * offer, filling in that rate, the product name and OfferedRate.
 */
#include "JackRateNotice.h"

#include <QCoreApplication>

QString JackRateNotice::text(int serverRate, const QString &product)
{
    // Each arg() fills the lowest remaining marker, in every place it appears: serverRate 48000
    // becomes %1, the product %2, and 44100 all three %3.
    return QCoreApplication::translate(
               "JackRateNotice",
               "O servidor JACK corre a %1 Hz, e o %2 só trabalha com o JACK a %3 Hz.\n"
               "Inicie o servidor JACK a %3 Hz (jackd -r %3) ou, com o PipeWire, execute\n"
               "pw-metadata -n settings 0 clock.force-rate %3 (vale até o PipeWire reiniciar).")
        .arg(serverRate)
        .arg(product)
        .arg(OfferedRate);
}
