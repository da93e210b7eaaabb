<?xml version="1.0" encoding="UTF-8"?>
<!-- Kalvoro's help profile in Portuguese: the browser's properties, then one documentation set
     whose sections make the contents tree and whose keywords make the index. Every ref is
     relative to this file's folder. The "name" property ends the browser's cache file names:
     keep it one plain word, different from the other languages' profiles. -->
<assistantconfig version="3.2.0">
    <profile>
        <property name="name">kalvoro</property>
        <property name="title">Ajuda do Kalvoro</property>
        <property name="applicationicon">images/kalvoro.png</property>
        <property name="startpage">index.html</property>
        <property name="aboutmenutext">Acerca do Kalvoro</property>
        <property name="abouturl">acerca.html</property>
    </profile>
    <dcf ref="index.html" icon="images/kalvoro.png" title="Manual do Kalvoro">
        <section ref="index.html" title="O que é o Kalvoro">
            <keyword ref="index.html">Kalvoro</keyword>
            <keyword ref="index.html">biofeedback auditivo</keyword>
            <keyword ref="index.html#cuidados">auscultadores</keyword>
            <keyword ref="index.html#cuidados">microfonia</keyword>
            <keyword ref="index.html#limites">limitações</keyword>
            <keyword ref="index.html#limites">ficheiros WAV</keyword>
        </section>
        <section ref="instalar.html" title="Instalar e iniciar">
            <section ref="instalar.html#codigo" title="A partir do código-fonte">
                <keyword ref="instalar.html#codigo">instalação</keyword>
                <keyword ref="instalar.html#codigo">make run</keyword>
                <keyword ref="instalar.html#codigo">Debian</keyword>
            </section>
            <section ref="instalar.html#sistema" title="Instalar no sistema">
                <keyword ref="instalar.html#sistema">cmake --install</keyword>
                <keyword ref="instalar.html#sistema">pasta de instalação</keyword>
            </section>
            <section ref="instalar.html#primeiro" title="O primeiro arranque">
                <keyword ref="instalar.html#primeiro">primeiro arranque</keyword>
                <keyword ref="instalar.html#primeiro">mensagem de boas-vindas</keyword>
            </section>
            <section ref="instalar.html#definicoes" title="Onde ficam as definições">
                <keyword ref="instalar.html#definicoes">Config.ini</keyword>
                <keyword ref="instalar.html#definicoes">ficheiro de definições</keyword>
            </section>
        </section>
        <section ref="janela.html" title="A janela principal">
            <keyword ref="janela.html">janela principal</keyword>
            <section ref="janela.html#parametros" title="Parâmetros de biofeedback">
                <keyword ref="janela.html#parametros">Parâmetros de biofeedback</keyword>
                <keyword ref="janela.html#parametros">controlos deslizantes</keyword>
            </section>
            <section ref="janela.html#valor" title="Escolher um valor exacto">
                <keyword ref="janela.html#valor">valor exacto</keyword>
                <keyword ref="janela.html#valor">teclado</keyword>
            </section>
            <section ref="janela.html#iniciar" title="Iniciar e parar">
                <keyword ref="janela.html#iniciar">INICIAR</keyword>
                <keyword ref="janela.html#iniciar">PARAR</keyword>
                <keyword ref="janela.html#iniciar">A CORRER</keyword>
            </section>
            <section ref="janela.html#metodo" title="Escolha do método">
                <keyword ref="janela.html#metodo">Processamento no tempo</keyword>
                <keyword ref="janela.html#metodo">Processamento na frequência</keyword>
            </section>
            <section ref="janela.html#rodape" title="Ajuda, Opções e Sair">
                <keyword ref="janela.html#rodape">Ajuda</keyword>
                <keyword ref="janela.html#rodape">Sair</keyword>
                <keyword ref="janela.html#rodape">terminar o programa</keyword>
            </section>
            <section ref="janela.html#estados" title="Quando cada controlo está disponível">
                <keyword ref="janela.html#estados">controlos desactivados</keyword>
                <keyword ref="janela.html#estados">estados da janela</keyword>
            </section>
        </section>
        <section ref="metodos.html" title="Os dois métodos de alteração do pitch">
            <keyword ref="metodos.html">pitch</keyword>
            <keyword ref="metodos.html">tonalidade</keyword>
            <section ref="metodos.html#tempo" title="Processamento no tempo">
                <keyword ref="metodos.html#tempo">método no tempo</keyword>
                <keyword ref="metodos.html#tempo">sons vozeados</keyword>
            </section>
            <section ref="metodos.html#frequencia" title="Processamento na frequência">
                <keyword ref="metodos.html#frequencia">método na frequência</keyword>
                <keyword ref="metodos.html#frequencia">espectro</keyword>
            </section>
            <section ref="metodos.html#escolher" title="Qual escolher">
                <keyword ref="metodos.html#escolher">escolha do método</keyword>
                <keyword ref="metodos.html#escolher">latência</keyword>
            </section>
            <section ref="metodos.html#escala" title="A escala do pitch">
                <keyword ref="metodos.html#escala">meios-tons</keyword>
                <keyword ref="metodos.html#escala">oitava</keyword>
            </section>
            <section ref="metodos.html#nivel" title="O nível do som">
                <keyword ref="metodos.html#nivel">nível do som</keyword>
                <keyword ref="metodos.html#nivel">volume de cada método</keyword>
            </section>
        </section>
        <section ref="atraso-volume.html" title="Atraso e volume">
            <section ref="atraso-volume.html#atraso" title="O atraso">
                <keyword ref="atraso-volume.html#atraso">atraso</keyword>
            </section>
            <section ref="atraso-volume.html#total" title="O atraso que se ouve">
                <keyword ref="atraso-volume.html#total">atraso total</keyword>
                <keyword ref="atraso-volume.html#total">atraso próprio</keyword>
            </section>
            <section ref="atraso-volume.html#medir" title="Medir o atraso que se ouve">
                <keyword ref="atraso-volume.html#medir">medir o atraso</keyword>
            </section>
            <section ref="atraso-volume.html#volume" title="O volume">
                <keyword ref="atraso-volume.html#volume">volume</keyword>
                <keyword ref="atraso-volume.html#volume">canais de saída</keyword>
            </section>
        </section>
        <section ref="bypass.html" title="Bypass do áudio">
            <keyword ref="bypass.html">bypass</keyword>
            <keyword ref="bypass.html">Bypass do áudio</keyword>
            <keyword ref="bypass.html">voz sem alteração</keyword>
        </section>
        <section ref="graficos.html" title="Gráficos e indicadores">
            <section ref="graficos.html#temporal" title="Representação temporal">
                <keyword ref="graficos.html#temporal">gráfico temporal</keyword>
                <keyword ref="graficos.html#temporal">forma de onda</keyword>
            </section>
            <section ref="graficos.html#espectral" title="Representação espectral">
                <keyword ref="graficos.html#espectral">gráfico espectral</keyword>
                <keyword ref="graficos.html#espectral">espectro da voz</keyword>
            </section>
            <section ref="graficos.html#indicadores" title="Os indicadores de nível">
                <keyword ref="graficos.html#indicadores">indicadores de nível</keyword>
                <keyword ref="graficos.html#indicadores">barras de nível</keyword>
            </section>
        </section>
        <section ref="notificacao.html" title="A área de notificação">
            <keyword ref="notificacao.html">área de notificação</keyword>
            <keyword ref="notificacao.html">minimizar</keyword>
            <keyword ref="notificacao.html#menu">menu da área de notificação</keyword>
            <keyword ref="notificacao.html#menu">Restaurar o Kalvoro</keyword>
            <section ref="notificacao.html#sair" title="Sair do Kalvoro">
                <keyword ref="notificacao.html#sair">Sair do Kalvoro</keyword>
                <keyword ref="notificacao.html#sair">terminar a sessão</keyword>
                <keyword ref="notificacao.html#sair">Escolheu terminar o Kalvoro</keyword>
            </section>
        </section>
        <section ref="opcoes.html" title="A janela de opções">
            <keyword ref="opcoes.html">Opções</keyword>
            <section ref="opcoes.html#interfaces" title="Interfaces de áudio">
                <keyword ref="opcoes.html#interfaces">PulseAudio</keyword>
                <keyword ref="opcoes.html#interfaces">JACK</keyword>
                <keyword ref="opcoes.html#interfaces">interface de áudio</keyword>
            </section>
            <section ref="opcoes.html#dispositivos" title="Dispositivos de entrada e de saída">
                <keyword ref="opcoes.html#dispositivos">dispositivos de áudio</keyword>
                <keyword ref="opcoes.html#dispositivos">microfone</keyword>
                <keyword ref="opcoes.html#dispositivos">full duplex</keyword>
                <keyword ref="opcoes.html#dispositivos">Monitor of</keyword>
            </section>
            <section ref="opcoes.html#informacao" title="Informação de dispositivo">
                <keyword ref="opcoes.html#informacao">Informação de dispositivo</keyword>
            </section>
            <section ref="opcoes.html#frequencia" title="Frequência de amostragem">
                <keyword ref="opcoes.html#frequencia">frequência de amostragem</keyword>
                <keyword ref="opcoes.html#frequencia">44100 Hz</keyword>
            </section>
            <section ref="opcoes.html#buffers" title="Definições avançadas: os buffers">
                <keyword ref="opcoes.html#buffers">buffers</keyword>
                <keyword ref="opcoes.html#buffers">Tamanho do buffer</keyword>
                <keyword ref="opcoes.html#buffers">Número de buffers</keyword>
            </section>
            <section ref="opcoes.html#outras" title="Arranque e gravação automáticos">
                <keyword ref="opcoes.html#outras">Auto Start</keyword>
                <keyword ref="opcoes.html#outras">Auto Save</keyword>
                <keyword ref="opcoes.html#outras">arranque automático</keyword>
                <keyword ref="opcoes.html#outras">guardar definições</keyword>
            </section>
            <section ref="opcoes.html#confirmar" title="Confirmar ou cancelar">
                <keyword ref="opcoes.html#confirmar">Confirmar</keyword>
                <keyword ref="opcoes.html#confirmar">Cancelar</keyword>
            </section>
        </section>
        <section ref="definicoes.html" title="Definições típicas">
            <section ref="definicoes.html#antes" title="Antes de cada sessão">
                <keyword ref="definicoes.html#antes">preparar a sessão</keyword>
                <keyword ref="definicoes.html#antes">nível de escuta seguro</keyword>
            </section>
            <section ref="definicoes.html#microfone" title="O microfone">
                <keyword ref="definicoes.html#microfone">colocação do microfone</keyword>
            </section>
            <section ref="definicoes.html#daf" title="Feedback auditivo atrasado (DAF)">
                <keyword ref="definicoes.html#daf">DAF</keyword>
                <keyword ref="definicoes.html#daf">feedback auditivo atrasado</keyword>
                <keyword ref="definicoes.html#daf">gaguez</keyword>
            </section>
            <section ref="definicoes.html#faf" title="Feedback com alteração de frequência (FAF)">
                <keyword ref="definicoes.html#faf">FAF</keyword>
                <keyword ref="definicoes.html#faf">feedback com alteração de frequência</keyword>
            </section>
            <section ref="definicoes.html#combinado" title="Atraso e pitch em conjunto">
                <keyword ref="definicoes.html#combinado">DAF e FAF combinados</keyword>
            </section>
            <section ref="definicoes.html#sessao" title="Durante a sessão">
                <keyword ref="definicoes.html#sessao">durante a sessão</keyword>
            </section>
            <section ref="definicoes.html#cliente" title="As definições de cada pessoa">
                <keyword ref="definicoes.html#cliente">definições de cada pessoa</keyword>
                <keyword ref="definicoes.html#cliente">perfis de clientes</keyword>
            </section>
        </section>
        <section ref="problemas.html" title="Resolução de problemas">
            <keyword ref="problemas.html">problemas</keyword>
            <section ref="problemas.html#sem-dispositivo" title="Não aparece nenhum dispositivo">
                <keyword ref="problemas.html#sem-dispositivo">nenhum dispositivo</keyword>
                <keyword ref="problemas.html#sem-dispositivo">lista de dispositivos vazia</keyword>
            </section>
            <section ref="problemas.html#servidor" title="O servidor de áudio">
                <keyword ref="problemas.html#servidor">servidor de áudio</keyword>
                <keyword ref="problemas.html#servidor">pactl</keyword>
                <keyword ref="problemas.html#servidor">jackd</keyword>
            </section>
            <section ref="problemas.html#mensagens" title="Mensagens">
                <keyword ref="problemas.html#mensagens">mensagens de erro</keyword>
                <keyword ref="problemas.html#mensagens">Não foi possível inicializar o processamento de áudio</keyword>
                <keyword ref="problemas.html#mensagens">Não existem dispositivos de áudio válidos instalados</keyword>
                <keyword ref="problemas.html#mensagens">O biofeedback parou</keyword>
                <keyword ref="problemas.html#mensagens">Não há nenhum servidor de áudio a correr</keyword>
                <keyword ref="problemas.html#mensagens">Não foi possível guardar as definições</keyword>
            </section>
            <section ref="problemas.html#sem-som" title="Não se ouve nada">
                <keyword ref="problemas.html#sem-som">sem som</keyword>
                <keyword ref="problemas.html#sem-som">pavucontrol</keyword>
            </section>
            <section ref="problemas.html#falhas" title="Falhas e estalidos no som">
                <keyword ref="problemas.html#falhas">falhas no som</keyword>
                <keyword ref="problemas.html#falhas">estalidos</keyword>
            </section>
            <section ref="problemas.html#recomecar" title="Recomeçar com as definições de origem">
                <keyword ref="problemas.html#recomecar">repor definições</keyword>
            </section>
        </section>
        <section ref="ajuda.html" title="Usar a ajuda">
            <keyword ref="ajuda.html">usar a ajuda</keyword>
            <section ref="ajuda.html#indice" title="O índice">
                <keyword ref="ajuda.html#indice">índice</keyword>
            </section>
            <section ref="ajuda.html#procurar" title="Procurar no texto">
                <keyword ref="ajuda.html#procurar">procurar no texto</keyword>
                <keyword ref="ajuda.html#procurar">asterisco</keyword>
                <keyword ref="ajuda.html#procurar">aspas</keyword>
            </section>
            <section ref="ajuda.html#marcadores" title="Marcadores">
                <keyword ref="ajuda.html#marcadores">marcadores</keyword>
            </section>
            <section ref="ajuda.html#paginas" title="Imprimir e guardar uma página">
                <keyword ref="ajuda.html#paginas">imprimir</keyword>
                <keyword ref="ajuda.html#paginas">pré-visualização</keyword>
                <keyword ref="ajuda.html#paginas">guardar página</keyword>
            </section>
            <section ref="ajuda.html#ficheiros" title="Onde a ajuda guarda o que é seu">
                <keyword ref="ajuda.html#ficheiros">definições da ajuda</keyword>
                <keyword ref="ajuda.html#ficheiros">.assistant</keyword>
            </section>
        </section>
        <section ref="acerca.html" title="Acerca do Kalvoro">
            <keyword ref="acerca.html">Orvenna Research</keyword>
            <keyword ref="acerca.html">versão</keyword>
        </section>
    </dcf>
</assistantconfig>
