#include "AssistantServer.h"

#include "AssistantSocket.h"

#include <QHostAddress>
#include <QMessageBox>

namespace assistantLib {

AssistantServer::AssistantServer()
    : QTcpServer(nullptr)
{
    if (!listen(QHostAddress::LocalHost, 0)) {
        QMessageBox::critical(nullptr, tr("Za Zuverodez"), tr("Failed to bind to port %1").arg(serverPort()),
                              QMessageBox::Ok);
        throw -1;
    }
    port = serverPort();
}

void AssistantServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new AssistantSocket(socketDescriptor, this);
    connect(socket, &AssistantSocket::showLinkRequest, this, &AssistantServer::showLinkRequest);
    emit newConnect();
}

} // namespace assistantLib
