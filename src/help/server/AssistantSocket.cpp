#include "AssistantSocket.h"

#include <QFile>
#include <QFileInfo>

namespace assistantLib {

AssistantSocket::AssistantSocket(qintptr socketDescriptor, QObject *parent)
    : QTcpSocket(parent)
{
    connect(this, &QIODevice::readyRead, this, &AssistantSocket::readClient);
    connect(this, &QAbstractSocket::disconnected, this, &AssistantSocket::connectionClosed);
    // Qt stops reading from the connection while this much waits unread, so even between two
    // reads the buffer stays small; what lies in it beyond a line's length is refused below.
    setReadBufferSize(2 * maxLineLength);
    setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite);
}

AssistantSocket::~AssistantSocket()
{
    disconnect(this, nullptr, this, nullptr);
}

void AssistantSocket::readClient()
{
    QByteArray last;
    bool lineRead = false;
    while (canReadLine()) {
        // readLine(n) gives at most n - 1 bytes: a line over the limit comes without its end.
        const QByteArray line = readLine(maxLineLength + 1);
        if (!line.endsWith('\n')) {
            dropClient();
            return;
        }
        last = line;
        lineRead = true;
    }
    // An unfinished line that already fills the limit can never end within it.
    if (bytesAvailable() >= maxLineLength) {
        dropClient();
        return;
    }
    if (!lineRead)
        return;

    QString link = QFile::decodeName(last);
    link.remove(QLatin1Char('\n'));
    link.remove(QLatin1Char('\r'));
    emit showLinkRequest(QFileInfo(link).absoluteFilePath());
}

void AssistantSocket::connectionClosed()
{
    deleteLater();
}

void AssistantSocket::dropClient()
{
    disconnect(this, &QIODevice::readyRead, this, &AssistantSocket::readClient);
    // Drops what is buffered and closes at once; the socket is done whether or not the close
    // reaches connectionClosed().
    abort();
    deleteLater();
}

} // namespace assistantLib
