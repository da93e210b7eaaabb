<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="pt_PT">
<context>
    <name>AppOptions</name>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="44"/>
        <source>  Dispositivos de Áudio   </source>
        <translation>  Audio Devices   </translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="63"/>
        <location filename="../../src/app/forms/AppOptions.ui" line="110"/>
        <location filename="../../src/app/forms/AppOptions.ui" line="441"/>
        <source>1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="77"/>
        <location filename="../../src/app/forms/AppOptions.ui" line="90"/>
        <location filename="../../src/app/AppOptions.cpp" line="186"/>
        <source>Selecção:</source>
        <translation>Selected:</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="127"/>
        <location filename="../../src/app/AppOptions.cpp" line="187"/>
        <source>Dispositivo de saída actualmente seleccionado</source>
        <translation>Output device currently selected</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="152"/>
        <location filename="../../src/app/AppOptions.cpp" line="185"/>
        <source>Dispositivo de entrada actualmente seleccionado</source>
        <translation>Input device currently selected</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="187"/>
        <location filename="../../src/app/AppOptions.cpp" line="197"/>
        <source>Tamanho do buffer</source>
        <translation>Buffer size</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="200"/>
        <location filename="../../src/app/AppOptions.cpp" line="199"/>
        <source>Número de buffers</source>
        <translation>Number of buffers</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="216"/>
        <location filename="../../src/app/AppOptions.cpp" line="200"/>
        <source>Número de buffers para processamento do áudio</source>
        <translation>Number of buffers for audio processing</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="220"/>
        <source>2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="225"/>
        <source>3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="230"/>
        <source>4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="235"/>
        <source>5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="240"/>
        <source>6</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="245"/>
        <source>7</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="250"/>
        <source>8</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="267"/>
        <location filename="../../src/app/AppOptions.cpp" line="198"/>
        <source>Tamanho do buffer para processamento do áudio</source>
        <translation>Buffer size for audio processing</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="271"/>
        <source>128</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="276"/>
        <source>256</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="281"/>
        <source>512</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="286"/>
        <source>1024</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="304"/>
        <source>Cancelar</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="323"/>
        <source>Confirmar</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="400"/>
        <location filename="../../src/app/AppOptions.cpp" line="196"/>
        <source>Definições avançadas</source>
        <translation>Advanced settings</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="413"/>
        <location filename="../../src/app/AppOptions.cpp" line="193"/>
        <source>  Informação de dispositivo  </source>
        <translation>  Device information  </translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="459"/>
        <location filename="../../src/app/AppOptions.cpp" line="195"/>
        <location filename="../../src/app/AppOptions.cpp" line="644"/>
        <source>Frequência de amostragem do áudio</source>
        <translation>Audio sample rate</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="509"/>
        <location filename="../../src/app/AppOptions.cpp" line="194"/>
        <source>Frequência de amostragem</source>
        <translation>Sample rate</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="561"/>
        <location filename="../../src/app/AppOptions.cpp" line="182"/>
        <source>Opções de configuração</source>
        <translation>Configuration options</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="587"/>
        <location filename="../../src/app/AppOptions.cpp" line="188"/>
        <source>  Outras opções  </source>
        <translation>  Other options  </translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="602"/>
        <source>Iniciar biofeedback no arranque</source>
        <translation>Start biofeedback at start-up</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="605"/>
        <location filename="../../src/app/AppOptions.cpp" line="189"/>
        <source>Auto Start</source>
        <translation>Auto Start</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="621"/>
        <location filename="../../src/app/AppOptions.cpp" line="192"/>
        <source>Guardar modificações automaticamente</source>
        <translation>Save changes automatically</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="624"/>
        <location filename="../../src/app/AppOptions.cpp" line="191"/>
        <source>Auto Save</source>
        <translation>Auto Save</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/AppOptions.ui" line="638"/>
        <source>Optimiza a latência da placa de áudio</source>
        <translation>Tunes the sound card latency</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="52"/>
        <location filename="../../src/app/AppOptions.cpp" line="138"/>
        <location filename="../../src/app/AppOptions.cpp" line="852"/>
        <location filename="../../src/app/AppOptions.cpp" line="873"/>
        <location filename="../../src/app/AppOptions.cpp" line="884"/>
        <location filename="../../src/app/AppOptions.cpp" line="966"/>
        <source>%1 - Opções</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="69"/>
        <source>Dispositivos de gravação</source>
        <translation>Recording devices</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="69"/>
        <location filename="../../src/app/AppOptions.cpp" line="72"/>
        <source>Número</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="72"/>
        <source>Dispositivos de reprodução</source>
        <translation>Playback devices</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="118"/>
        <source>Não é possível modificar opções durante o processamento</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="139"/>
        <source>Não existem dispositivos de áudio válidos instalados</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="140"/>
        <source>Nenhum servidor de áudio responde.
Inicie o servidor de som do ambiente de trabalho (PulseAudio ou PipeWire) ou o servidor JACK.</source>
        <translation>No audio server answers.
Start the desktop&apos;s sound server (PulseAudio or PipeWire) or the JACK server.</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="183"/>
        <source>  Dispositivos de áudio  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="184"/>
        <source>Selecção</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="190"/>
        <source>Iniciar aplicação no arranque</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="418"/>
        <source>O servidor não responde: à espera que volte a responder…</source>
        <translation>The server does not answer: waiting for it to answer again…</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="419"/>
        <source>À espera da lista de dispositivos do servidor…</source>
        <translation>Waiting for the server&apos;s list of devices…</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="422"/>
        <source>Nenhum servidor responde por esta interface</source>
        <translation>No server answers for this interface</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="433"/>
        <source>Sem dispositivos</source>
        <translation>No devices</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="443"/>
        <source>%1 (há mais de um com este nome: escolha um)</source>
        <translation>%1 (more than one has this name: choose one)</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="444"/>
        <source>%1 (não disponível)</source>
        <translation>%1 (not available)</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="640"/>
        <source>JACK: %1 Hz</source>
        <translation>JACK: %1 Hz</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="668"/>
        <source>Nome do dispositivo de áudio:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="677"/>
        <source>Número de canais de entrada\saída:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="678"/>
        <source>Entrada: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="679"/>
        <source>Saída: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="680"/>
        <source>Duplex: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="684"/>
        <source>Tipos de dados suportados:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="685"/>
        <source>32-bit float</source>
        <translation>32-bit float</translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="688"/>
        <source>Frequências de amostragem (nativas):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="692"/>
        <source>Hz, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="692"/>
        <source>Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="743"/>
        <source> Hz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="874"/>
        <source>Dispositivos que não suportem o modo &quot;full duplex&quot; têm de pertencer à mesma API áudio
(Ex. Direct Sound)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="885"/>
        <source>O dispositivo de áudio especificado não suporta a reprodução do ficheiro actual.
Deseja prosseguir?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="887"/>
        <source>                Sim                </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/AppOptions.cpp" line="888"/>
        <source>Não, especificar um novo dispositivo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>JackRateNotice</name>
    <message>
        <location filename="../../src/app/JackRateNotice.cpp" line="7"/>
        <source>O servidor JACK corre a %1 Hz, e o %2 só trabalha com o JACK a %3 Hz.
Inicie o servidor JACK a %3 Hz (jackd -r %3) ou, com o PipeWire, execute
pw-metadata -n settings 0 clock.force-rate %3 (vale até o PipeWire reiniciar).</source>
        <translation>The JACK server runs at %1 Hz, and %2 works with JACK only at %3 Hz.
Start the JACK server at %3 Hz (jackd -r %3) or, with PipeWire, run
pw-metadata -n settings 0 clock.force-rate %3 (it lasts until PipeWire restarts).</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="162"/>
        <source>Ocorreu um erro ao carregar as definições dos dispositivos
de áudio utilizados pelo %1.
Por favor seleccione um dispositivo compatível do menu de opções da aplicação.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="171"/>
        <source>Bem-vindo ao %1.
Neste momento não existem quaisquer dispositivos de áudio pré-definidos.
Por favor seleccione um dispositivo compatível do menu de opções da aplicação.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="192"/>
        <source>O dispositivo &quot;%1&quot; escolhido nas opções não está disponível.
Ligue-o, ou escolha outro dispositivo nas opções da aplicação.</source>
        <translation>The device &quot;%1&quot; chosen in the options is not available.
Connect it, or choose another device in the application&apos;s options.</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="204"/>
        <source>Por favor seleccione um dispositivo compatível do menu de opções da aplicação.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="206"/>
        <source>O ficheiro de definições do %1 estava danificado: as definições voltaram às de origem.
Foi guardada uma cópia do ficheiro em
%2
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="211"/>
        <source>O ficheiro de definições do %1 em
%2
está danificado e não pôde ser posto de parte:
as definições desta sessão não serão guardadas.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="234"/>
        <source>Parâmetros de biofeedback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="235"/>
        <source>Atraso</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="236"/>
        <source>Ajustar atraso</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="237"/>
        <source>Atraso actual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="238"/>
        <source>Pitch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="239"/>
        <source>Modificar tonalidade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="240"/>
        <source>Pitch actual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="241"/>
        <source>Volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="242"/>
        <source>Ajustar volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="243"/>
        <source>Volume actual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="244"/>
        <source>Bypass do áudio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="245"/>
        <source>Processamento no tempo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="246"/>
        <source>Processamento na frequência</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="247"/>
        <source>Representação temporal do sinal de entrada</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="248"/>
        <source>Representação espectral do sinal de entrada</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="249"/>
        <source>Ajuda</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="250"/>
        <source>Ajuda do %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="251"/>
        <source>Opções</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="252"/>
        <source>Opções do %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="253"/>
        <source>Sair</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="254"/>
        <location filename="../../src/app/MainWindow.cpp" line="937"/>
        <source>Sair do %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="279"/>
        <source>Iniciar feedback de áudio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="288"/>
        <source>Parar feedback de áudio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="313"/>
        <location filename="../../src/app/MainWindow.cpp" line="631"/>
        <source> ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="656"/>
        <source>Desactivar bypass do áudio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="659"/>
        <source>Activar bypass do áudio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="727"/>
        <source>Não foi possível carregar o ficheiro de ajuda do %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="739"/>
        <source>O biofeedback parou: o servidor de áudio da interface %1 terminou.
Inicie de novo o servidor e carregue em INICIAR.</source>
        <translation>The biofeedback stopped: the audio server of the %1 interface has ended.
Start the server again and press INICIAR.</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="743"/>
        <source>O biofeedback parou: o servidor de áudio da interface %1 deixou de responder.
Quando o servidor voltar a responder, carregue em INICIAR.</source>
        <translation>The biofeedback stopped: the audio server of the %1 interface stopped answering.
When the server answers again, press INICIAR.</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="747"/>
        <source>O biofeedback parou: a interface de áudio %1 deixou de funcionar.
Carregue de novo em INICIAR.</source>
        <translation>The biofeedback stopped: the %1 audio interface stopped working.
Press INICIAR again.</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="755"/>
        <source>O ficheiro não possui extensão...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="758"/>
        <source>Ocorreu um erro durante a leitura do ficheiro Wave.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="761"/>
        <source>Ocorreu um erro na escrita do ficheiro Wave.
O ficheiro poderá estar a ser utilizado por outra aplicação.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="765"/>
        <source>Não foi possível inicializar o processamento de áudio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="769"/>
        <source>O dispositivo &quot;%1&quot; não está disponível.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="772"/>
        <source>Não há nenhum servidor de áudio a correr para a interface %1.
Inicie o servidor (veja &quot;Resolução de problemas&quot; no manual) e carregue de novo em INICIAR.</source>
        <translation>No audio server is running for the %1 interface.
Start the server (see &quot;Troubleshooting&quot; in the manual) and press INICIAR again.</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="777"/>
        <source>O servidor de áudio da interface %1 não responde.</source>
        <translation>The audio server of the %1 interface does not answer.</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="782"/>
        <source>Não foi possível inicializar o &quot;streaming&quot; de áudio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="785"/>
        <source>O servidor JACK não ligou o porto &quot;%1&quot; (o dispositivo saiu ou recusou a ligação).
Verifique o dispositivo e carregue de novo em INICIAR.</source>
        <translation>The JACK server did not link the port &quot;%1&quot; (the device left or refused the link).
Check the device and press INICIAR again.</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="790"/>
        <source>Ficheiro inválido.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="793"/>
        <source>O formato do ficheiro de entrada não é suportado.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="796"/>
        <source>O formato do ficheiro de saída deve ser Wave.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="799"/>
        <source>Ocorreu um erro durante o processamento do efeito.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="802"/>
        <source>A frequência de amostragem deste ficheiro não é suportada pelo dispositivo de áudio actual.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="805"/>
        <source>Os ficheiros de origem e destino são idênticos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="869"/>
        <source>Modificação de linguagem</source>
        <translation>Change Language</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="874"/>
        <source>Change Language</source>
        <translation>Change Language</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="882"/>
        <source>This operation will restart %1.
Confirm?</source>
        <translation>This operation will restart %1.
Confirm?</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="882"/>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="883"/>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="934"/>
        <source>Restaurar o %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="935"/>
        <source>Iniciar biofeedback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="936"/>
        <source>Parar biofeedback</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="951"/>
        <source>
Biofeedback de áudio activo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="952"/>
        <source>
Biofeedback de áudio inactivo.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="963"/>
        <source>Escolheu terminar o %1. Tem a certeza?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="964"/>
        <source>Sim</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="964"/>
        <source>Não</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/MainWindow.cpp" line="1002"/>
        <source>Não foi possível guardar as definições do %1 em
%2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NoDefaultsNotice</name>
    <message>
        <location filename="../../src/app/NoDefaultsNotice.cpp" line="10"/>
        <source>O servidor de som &quot;%1&quot; não tem nenhum dispositivo predefinido:
o gestor de sessão do PipeWire (wireplumber) não está a correr.
Inicie-o (systemctl --user start wireplumber, ou volte a entrar na sessão)
e escolha os dispositivos nas opções da aplicação.</source>
        <translation>The sound server &quot;%1&quot; has no default device:
PipeWire&apos;s session manager (wireplumber) is not running.
Start it (systemctl --user start wireplumber, or log in again)
and choose the devices in the application&apos;s options.</translation>
    </message>
    <message>
        <location filename="../../src/app/NoDefaultsNotice.cpp" line="17"/>
        <source>O servidor de som &quot;%1&quot; não tem nenhum dispositivo de áudio.
Ligue um dispositivo, ou verifique a configuração do servidor,
e escolha os dispositivos nas opções da aplicação.</source>
        <translation>The sound server &quot;%1&quot; has no audio device.
Plug a device in, or check the server&apos;s configuration,
and choose the devices in the application&apos;s options.</translation>
    </message>
</context>
<context>
    <name>guiAppClass</name>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="99"/>
        <source>Parâmetros de biofeedback</source>
        <translation>Biofeedback parameters</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="140"/>
        <source>Atraso</source>
        <translation>Delay</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="204"/>
        <source>Ajustar atraso</source>
        <translation>Adjust delay</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="244"/>
        <source>Atraso actual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="271"/>
        <source>40</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="295"/>
        <source>120</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="319"/>
        <source>200</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="342"/>
        <source>Pitch</source>
        <translation>Pitch</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="406"/>
        <source>Modificar pitch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="446"/>
        <source>Pitch actual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="529"/>
        <source>-100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="553"/>
        <source>-50</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="577"/>
        <location filename="../../src/app/forms/guiAppClass.ui" line="804"/>
        <source>0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="601"/>
        <location filename="../../src/app/forms/guiAppClass.ui" line="828"/>
        <source>50</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="625"/>
        <location filename="../../src/app/forms/guiAppClass.ui" line="852"/>
        <source>100</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="651"/>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="715"/>
        <source>Ajustar volume</source>
        <translation>Adjust volume</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="749"/>
        <source>Volume actual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="909"/>
        <source>Bypass do áudio</source>
        <translation>Audio bypass</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="931"/>
        <source>Processamento no tempo</source>
        <translation>Time-domain processing</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="955"/>
        <source>Processamento na frequência</source>
        <translation>Frequency-domain processing</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="1047"/>
        <source>Representação temporal do sinal de entrada</source>
        <translation>Input signal in time</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="1164"/>
        <source>Representação espectral do sinal de entrada</source>
        <translation>Input signal spectrum</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="1254"/>
        <source>Ajuda</source>
        <translation>Help</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="1308"/>
        <source>Opções</source>
        <translation>Options</translation>
    </message>
    <message>
        <location filename="../../src/app/forms/guiAppClass.ui" line="1346"/>
        <source>Sair</source>
        <translation>Exit</translation>
    </message>
</context>
</TS>
