/*
 * Starts the loopback link server and gives each accepted connection an AssistantSocket, whose
 * link requests reach listeners through the server's own showLinkRequest signal.
 */
#include "AssistantServer.h"

#include "AssistantSocket.h"

#include <QHostAddress>

namespace assistantLib {

AssistantServer::FailureReport AssistantServer::reportFailure = nullptr;

AssistantServer::AssistantServer()
    : QTcpServer(nullptr)
{
    if (!listen(QHostAddress::LocalHost, 0)) {
        if (reportFailure)
            reportFailure(tr("Za Zuverodez"), tr("Failed to bind to port %1").arg(serverPort()));
        throw -1;
    }
    port = serverPort();
}

void AssistantServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new AssistantSocket(socketDescriptor, this);
    // Relaying each socket's request through the server lets listeners connect once, not to every
    // socket.
    connect(socket, &AssistantSocket::showLinkRequest, this, &AssistantServer::showLinkRequest);
    emit newConnect();
}

} // namespace assistantLib
