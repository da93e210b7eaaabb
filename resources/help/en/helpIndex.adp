<?xml version="1.0" encoding="UTF-8"?>
<!-- Kalvoro's help profile in English: the browser's properties, then one documentation set
     whose sections make the contents tree and whose keywords make the index. Every ref is
     relative to this file's folder. The "name" property ends the browser's cache file names:
     keep it one plain word, different from the other languages' profiles. -->
<assistantconfig version="3.2.0">
    <profile>
        <property name="name">kalvoroen</property>
        <property name="title">Kalvoro Help</property>
        <property name="applicationicon">../pt/images/kalvoro.png</property>
        <property name="startpage">index.html</property>
        <property name="aboutmenutext">About Kalvoro</property>
        <property name="abouturl">acerca.html</property>
    </profile>
    <dcf ref="index.html" icon="../pt/images/kalvoro.png" title="Kalvoro Manual">
        <section ref="index.html" title="What Kalvoro is">
            <keyword ref="index.html">Kalvoro</keyword>
            <keyword ref="index.html">auditory biofeedback</keyword>
            <keyword ref="index.html#cuidados">headphones</keyword>
            <keyword ref="index.html#cuidados">howling (acoustic feedback)</keyword>
            <keyword ref="index.html#limites">limitations</keyword>
            <keyword ref="index.html#limites">WAV files</keyword>
        </section>
        <section ref="instalar.html" title="Installing and starting">
            <section ref="instalar.html#codigo" title="From the source code">
                <keyword ref="instalar.html#codigo">installation</keyword>
                <keyword ref="instalar.html#codigo">make run</keyword>
                <keyword ref="instalar.html#codigo">Debian</keyword>
            </section>
            <section ref="instalar.html#sistema" title="Installing on the system">
                <keyword ref="instalar.html#sistema">cmake --install</keyword>
                <keyword ref="instalar.html#sistema">installation folder</keyword>
            </section>
            <section ref="instalar.html#primeiro" title="The first start">
                <keyword ref="instalar.html#primeiro">first start</keyword>
                <keyword ref="instalar.html#primeiro">welcome message</keyword>
            </section>
            <section ref="instalar.html#definicoes" title="Where the settings are kept">
                <keyword ref="instalar.html#definicoes">Config.ini</keyword>
                <keyword ref="instalar.html#definicoes">settings file</keyword>
            </section>
        </section>
        <section ref="janela.html" title="The main window">
            <keyword ref="janela.html">main window</keyword>
            <section ref="janela.html#parametros" title="Biofeedback parameters">
                <keyword ref="janela.html#parametros">Parâmetros de biofeedback</keyword>
                <keyword ref="janela.html#parametros">sliders</keyword>
            </section>
            <section ref="janela.html#valor" title="Setting an exact value">
                <keyword ref="janela.html#valor">exact value</keyword>
                <keyword ref="janela.html#valor">keyboard</keyword>
            </section>
            <section ref="janela.html#iniciar" title="Starting and stopping">
                <keyword ref="janela.html#iniciar">INICIAR (start)</keyword>
                <keyword ref="janela.html#iniciar">PARAR (stop)</keyword>
                <keyword ref="janela.html#iniciar">A CORRER (running)</keyword>
            </section>
            <section ref="janela.html#metodo" title="Choosing the method">
                <keyword ref="janela.html#metodo">Processamento no tempo (time domain)</keyword>
                <keyword ref="janela.html#metodo">Processamento na frequência (frequency domain)</keyword>
            </section>
            <section ref="janela.html#rodape" title="Help, Options and Exit">
                <keyword ref="janela.html#rodape">Ajuda (help)</keyword>
                <keyword ref="janela.html#rodape">Sair (exit)</keyword>
                <keyword ref="janela.html#rodape">quitting the program</keyword>
            </section>
            <section ref="janela.html#estados" title="When each control is available">
                <keyword ref="janela.html#estados">disabled controls</keyword>
                <keyword ref="janela.html#estados">window states</keyword>
            </section>
        </section>
        <section ref="metodos.html" title="The two pitch methods">
            <keyword ref="metodos.html">pitch</keyword>
            <keyword ref="metodos.html">tone of voice</keyword>
            <section ref="metodos.html#tempo" title="Time-domain processing">
                <keyword ref="metodos.html#tempo">time-domain method</keyword>
                <keyword ref="metodos.html#tempo">voiced sounds</keyword>
            </section>
            <section ref="metodos.html#frequencia" title="Frequency-domain processing">
                <keyword ref="metodos.html#frequencia">frequency-domain method</keyword>
                <keyword ref="metodos.html#frequencia">spectrum</keyword>
            </section>
            <section ref="metodos.html#escolher" title="Which one to choose">
                <keyword ref="metodos.html#escolher">choice of method</keyword>
                <keyword ref="metodos.html#escolher">latency</keyword>
            </section>
            <section ref="metodos.html#escala" title="The pitch scale">
                <keyword ref="metodos.html#escala">semitones</keyword>
                <keyword ref="metodos.html#escala">octave</keyword>
            </section>
            <section ref="metodos.html#nivel" title="The sound level">
                <keyword ref="metodos.html#nivel">sound level</keyword>
                <keyword ref="metodos.html#nivel">volume of each method</keyword>
            </section>
        </section>
        <section ref="atraso-volume.html" title="Delay and volume">
            <section ref="atraso-volume.html#atraso" title="The delay">
                <keyword ref="atraso-volume.html#atraso">delay</keyword>
            </section>
            <section ref="atraso-volume.html#total" title="The delay that is heard">
                <keyword ref="atraso-volume.html#total">total delay</keyword>
                <keyword ref="atraso-volume.html#total">own delay</keyword>
            </section>
            <section ref="atraso-volume.html#medir" title="Measuring the delay that is heard">
                <keyword ref="atraso-volume.html#medir">measuring the delay</keyword>
            </section>
            <section ref="atraso-volume.html#volume" title="The volume">
                <keyword ref="atraso-volume.html#volume">volume</keyword>
                <keyword ref="atraso-volume.html#volume">output channels</keyword>
            </section>
        </section>
        <section ref="bypass.html" title="Audio bypass">
            <keyword ref="bypass.html">bypass</keyword>
            <keyword ref="bypass.html">Bypass do áudio</keyword>
            <keyword ref="bypass.html">unaltered voice</keyword>
        </section>
        <section ref="graficos.html" title="Plots and meters">
            <section ref="graficos.html#temporal" title="Time plot">
                <keyword ref="graficos.html#temporal">time plot</keyword>
                <keyword ref="graficos.html#temporal">waveform</keyword>
            </section>
            <section ref="graficos.html#espectral" title="Spectrum plot">
                <keyword ref="graficos.html#espectral">spectrum plot</keyword>
                <keyword ref="graficos.html#espectral">voice spectrum</keyword>
            </section>
            <section ref="graficos.html#indicadores" title="The level meters">
                <keyword ref="graficos.html#indicadores">level meters</keyword>
                <keyword ref="graficos.html#indicadores">level bars</keyword>
            </section>
        </section>
        <section ref="notificacao.html" title="The notification area">
            <keyword ref="notificacao.html">notification area</keyword>
            <keyword ref="notificacao.html">minimising</keyword>
            <keyword ref="notificacao.html#menu">tray menu</keyword>
            <keyword ref="notificacao.html#menu">Restaurar o Kalvoro (restore)</keyword>
            <section ref="notificacao.html#sair" title="Quitting Kalvoro">
                <keyword ref="notificacao.html#sair">Sair (quit)</keyword>
                <keyword ref="notificacao.html#sair">logging out</keyword>
                <keyword ref="notificacao.html#sair">Escolheu terminar o Kalvoro</keyword>
            </section>
        </section>
        <section ref="opcoes.html" title="The options dialog">
            <keyword ref="opcoes.html">Opções (options)</keyword>
            <section ref="opcoes.html#interfaces" title="Audio interfaces">
                <keyword ref="opcoes.html#interfaces">PulseAudio</keyword>
                <keyword ref="opcoes.html#interfaces">JACK</keyword>
                <keyword ref="opcoes.html#interfaces">audio interface</keyword>
            </section>
            <section ref="opcoes.html#dispositivos" title="Input and output devices">
                <keyword ref="opcoes.html#dispositivos">audio devices</keyword>
                <keyword ref="opcoes.html#dispositivos">microphone</keyword>
                <keyword ref="opcoes.html#dispositivos">full duplex</keyword>
                <keyword ref="opcoes.html#dispositivos">Monitor of</keyword>
            </section>
            <section ref="opcoes.html#informacao" title="Device information">
                <keyword ref="opcoes.html#informacao">Informação de dispositivo (device information)</keyword>
            </section>
            <section ref="opcoes.html#frequencia" title="Sample rate">
                <keyword ref="opcoes.html#frequencia">sample rate</keyword>
                <keyword ref="opcoes.html#frequencia">44100 Hz</keyword>
            </section>
            <section ref="opcoes.html#buffers" title="Advanced settings: the buffers">
                <keyword ref="opcoes.html#buffers">buffers</keyword>
                <keyword ref="opcoes.html#buffers">buffer size</keyword>
                <keyword ref="opcoes.html#buffers">number of buffers</keyword>
            </section>
            <section ref="opcoes.html#outras" title="Automatic start and save">
                <keyword ref="opcoes.html#outras">Auto Start</keyword>
                <keyword ref="opcoes.html#outras">Auto Save</keyword>
                <keyword ref="opcoes.html#outras">automatic start</keyword>
                <keyword ref="opcoes.html#outras">saving the settings</keyword>
            </section>
            <section ref="opcoes.html#confirmar" title="Confirming or cancelling">
                <keyword ref="opcoes.html#confirmar">Confirmar (confirm)</keyword>
                <keyword ref="opcoes.html#confirmar">Cancelar (cancel)</keyword>
            </section>
        </section>
        <section ref="definicoes.html" title="Typical settings">
            <section ref="definicoes.html#antes" title="Before each session">
                <keyword ref="definicoes.html#antes">preparing a session</keyword>
                <keyword ref="definicoes.html#antes">safe listening level</keyword>
            </section>
            <section ref="definicoes.html#microfone" title="The microphone">
                <keyword ref="definicoes.html#microfone">microphone placement</keyword>
            </section>
            <section ref="definicoes.html#daf" title="Delayed auditory feedback (DAF)">
                <keyword ref="definicoes.html#daf">DAF</keyword>
                <keyword ref="definicoes.html#daf">delayed auditory feedback</keyword>
                <keyword ref="definicoes.html#daf">stuttering</keyword>
            </section>
            <section ref="definicoes.html#faf" title="Frequency-altered feedback (FAF)">
                <keyword ref="definicoes.html#faf">FAF</keyword>
                <keyword ref="definicoes.html#faf">frequency-altered feedback</keyword>
            </section>
            <section ref="definicoes.html#combinado" title="Delay and pitch together">
                <keyword ref="definicoes.html#combinado">DAF and FAF combined</keyword>
            </section>
            <section ref="definicoes.html#sessao" title="During the session">
                <keyword ref="definicoes.html#sessao">during the session</keyword>
            </section>
            <section ref="definicoes.html#cliente" title="Each person's settings">
                <keyword ref="definicoes.html#cliente">each person's settings</keyword>
                <keyword ref="definicoes.html#cliente">client presets</keyword>
            </section>
        </section>
        <section ref="problemas.html" title="Troubleshooting">
            <keyword ref="problemas.html">problems</keyword>
            <section ref="problemas.html#sem-dispositivo" title="No device appears">
                <keyword ref="problemas.html#sem-dispositivo">no device</keyword>
                <keyword ref="problemas.html#sem-dispositivo">empty device list</keyword>
            </section>
            <section ref="problemas.html#servidor" title="The audio server">
                <keyword ref="problemas.html#servidor">audio server</keyword>
                <keyword ref="problemas.html#servidor">pactl</keyword>
                <keyword ref="problemas.html#servidor">jackd</keyword>
            </section>
            <section ref="problemas.html#mensagens" title="Messages">
                <keyword ref="problemas.html#mensagens">error messages</keyword>
                <keyword ref="problemas.html#mensagens">Não foi possível inicializar o processamento de áudio</keyword>
                <keyword ref="problemas.html#mensagens">Não existem dispositivos de áudio válidos instalados</keyword>
                <keyword ref="problemas.html#mensagens">O biofeedback parou (the biofeedback stopped)</keyword>
                <keyword ref="problemas.html#mensagens">Não há nenhum servidor de áudio a correr (no server)</keyword>
                <keyword ref="problemas.html#mensagens">Não foi possível guardar as definições</keyword>
            </section>
            <section ref="problemas.html#sem-som" title="Nothing can be heard">
                <keyword ref="problemas.html#sem-som">no sound</keyword>
                <keyword ref="problemas.html#sem-som">pavucontrol</keyword>
            </section>
            <section ref="problemas.html#falhas" title="Dropouts and clicks">
                <keyword ref="problemas.html#falhas">dropouts</keyword>
                <keyword ref="problemas.html#falhas">clicks</keyword>
            </section>
            <section ref="problemas.html#recomecar" title="Starting again from the original settings">
                <keyword ref="problemas.html#recomecar">resetting the settings</keyword>
            </section>
        </section>
        <section ref="ajuda.html" title="Using the help">
            <keyword ref="ajuda.html">using the help</keyword>
            <section ref="ajuda.html#indice" title="The index">
                <keyword ref="ajuda.html#indice">index</keyword>
            </section>
            <section ref="ajuda.html#procurar" title="Searching the text">
                <keyword ref="ajuda.html#procurar">full-text search</keyword>
                <keyword ref="ajuda.html#procurar">asterisk</keyword>
                <keyword ref="ajuda.html#procurar">quotes</keyword>
            </section>
            <section ref="ajuda.html#marcadores" title="Bookmarks">
                <keyword ref="ajuda.html#marcadores">bookmarks</keyword>
            </section>
            <section ref="ajuda.html#paginas" title="Printing and saving a page">
                <keyword ref="ajuda.html#paginas">printing</keyword>
                <keyword ref="ajuda.html#paginas">print preview</keyword>
                <keyword ref="ajuda.html#paginas">saving a page</keyword>
            </section>
            <section ref="ajuda.html#ficheiros" title="Where the help keeps its own files">
                <keyword ref="ajuda.html#ficheiros">help settings</keyword>
                <keyword ref="ajuda.html#ficheiros">.assistant</keyword>
            </section>
        </section>
        <section ref="acerca.html" title="About Kalvoro">
            <keyword ref="acerca.html">Orvenna Research</keyword>
            <keyword ref="acerca.html">version</keyword>
        </section>
    </dcf>
</assistantconfig>
