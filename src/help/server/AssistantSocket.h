#pragma once
// One client connection of the link server (AssistantServer.h describes the protocol): reads
// the client's lines and asks for the last complete one of each batch that arrives.

#include <QTcpSocket>
#include <QString>

namespace assistantLib {

class AssistantSocket : public QTcpSocket
{
    Q_OBJECT

public:
    // The longest line a client may send, its line end included.
    static constexpr qint64 maxLineLength = 4096;

    // Adopts an accepted connection.
    AssistantSocket(qintptr socketDescriptor, QObject *parent);
    // QAbstractSocket's destructor closes a live connection and signals it; by then this part
    // of the object is gone, so its slots are disconnected first.
    ~AssistantSocket() override;

signals:
    void showLinkRequest(const QString &link);

private slots:
    void readClient();
    void connectionClosed();

private:
    // Closes a connection that broke the line limit; the socket then deletes itself.
    void dropClient();
};

} // namespace assistantLib
