<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT">
<context>
    <name>TabbedBrowserLibObjAssistant</name>
    <message>
        <source>TabbedBrowser</source>
        <translation>Navegador por abas</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Sem título</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Anterior</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Seguinte</translation>
    </message>
    <message>
        <source>Case Sensitive</source>
        <translation>Maiúsculas/minúsculas</translation>
    </message>
    <message>
        <source>Whole words</source>
        <translation>Palavras completas</translation>
    </message>
    <message>
        <source>&lt;img src=&quot;:/davirurad/assistant/images/wrap.png&quot;&gt;&amp;nbsp;Search wrapped</source>
        <translation>&lt;img src=&quot;:/davirurad/assistant/images/wrap.png&quot;&gt;&amp;nbsp;Procura separada</translation>
    </message>
</context>
</TS>
