<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT">
<context>
    <name>TopicChooserLibObjAssistant</name>
    <message>
        <source>Choose Topic</source>
        <translation>Escolher tópico</translation>
    </message>
    <message>
        <source>Select a topic from the list and click the &lt;b&gt;Display&lt;/b&gt;-button to open the online help.</source>
        <translation>Seleccione um tópico da lista e carregue no botão &lt;b&gt;Mostrar&lt;/b&gt; para abrir a ajuda.</translation>
    </message>
    <message>
        <source>&amp;Topics</source>
        <translation>&amp;Tópicos</translation>
    </message>
    <message>
        <source>Displays a list of available help topics for the keyword.</source>
        <translation>Mostra a lista dos tópicos de ajuda disponíveis para a palavra-chave.</translation>
    </message>
    <message>
        <source>Open the topic selected in the list.</source>
        <translation>Abre o tópico seleccionado na lista.</translation>
    </message>
    <message>
        <source>&amp;Display</source>
        <translation>&amp;Mostrar</translation>
    </message>
    <message>
        <source>Close the Dialog.</source>
        <translation>Fecha a caixa de diálogo.</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fechar</translation>
    </message>
</context>
</TS>
