#pragma once
// The local link server: lets another process tell the running help browser which page to show.
// Started only by the help entry's "-server" option, which prints the port and connects
// showLinkRequest to the help window.
//
// Wire protocol (client to server only; nothing is ever sent back):
//   connect to 127.0.0.1 on the printed port, then send lines of text, each a file name in the
//   local 8-bit encoding ended by "\n" (a "\r" before it is dropped), absolute or relative to the
//   help browser's current directory. Of the complete lines that arrive together, only the last
//   is shown; an unfinished line waits for its line end.
//
// The server listens on the loopback address only, so no other machine can reach it. A line may
// be at most AssistantSocket::maxLineLength bytes, line end included: a client that sends more
// without a line end is disconnected, so it cannot make the browser buffer without bound.

#include <QTcpServer>
#include <QString>

namespace assistantLib {

class AssistantServer : public QTcpServer
{
    Q_OBJECT

public:
    // Listens on the loopback address at a port the system chooses. When it cannot, hands the
    // failure to reportFailure and throws the int -1, which the entry catches and returns.
    AssistantServer();

    // Shows a failure to listen to the person, with a title and a text. This layer has no
    // widgets, so the help windows set it to their critical box (HelpWindowSteps.cpp); while it
    // is unset the failure is only thrown.
    using FailureReport = void (*)(const QString &title, const QString &text);
    static FailureReport reportFailure;

    // The port it listens on.
    quint16 port = 0;

signals:
    // An absolute file name a client asked for.
    void showLinkRequest(const QString &link);
    void newConnect();

protected:
    // Each connection gets an AssistantSocket, a child of the server that deletes itself when
    // the connection ends.
    void incomingConnection(qintptr socketDescriptor) override;
};

} // namespace assistantLib
