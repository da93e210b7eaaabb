/*
 * Builds the notice for a sound server with no default device from one of two translated texts:
 * the PipeWire one when the server's own name mentions PipeWire, otherwise the general one. The
 * name it shows is the server's, or shownName when that is empty.
 */
#include "NoDefaultsNotice.h"

#include <QCoreApplication>

QString NoDefaultsNotice::text(const QString &serverName, const QString &shownName)
{
    // An empty serverName never passes the case-sensitive PipeWire test below, so shownName only
    // ever fills the general text.
    const QString server = serverName.isEmpty() ? shownName : serverName;
    // Without its session manager PipeWire answers and lists what it has, and nothing plays.
    if (serverName.contains(QLatin1String("PipeWire")))
        return QCoreApplication::translate(
                   "NoDefaultsNotice",
                   "O servidor de som \"%1\" não tem nenhum dispositivo predefinido:\n"
                   "o gestor de sessão do PipeWire (wireplumber) não está a correr.\n"
                   "Inicie-o (systemctl --user start wireplumber, ou volte a entrar na sessão)\n"
                   "e escolha os dispositivos nas opções da aplicação.")
            .arg(server);
    // Any other server, or one with no name given, gets the text that says it has no devices.
    return QCoreApplication::translate("NoDefaultsNotice",
                                       "O servidor de som \"%1\" não tem nenhum dispositivo de áudio.\n"
                                       "Ligue um dispositivo, ou verifique a configuração do servidor,\n"
                                       "e escolha os dispositivos nas opções da aplicação.")
        .arg(server);
}
