<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT">
<context>
    <name>MainWindowLibObjAssistant</name>
    <message>
        <source>Za Zuverodez by Davirurad</source>
        <translation>Assistente</translation>
    </message>
    <message>
        <source>&amp;Print...</source>
        <translation>&amp;Imprimir...</translation>
    </message>
    <message>
        <source>Print the currently displayed page.</source>
        <translation>Imprimir a página actual.</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Sair</translation>
    </message>
    <message>
        <source>Quit Za Zuverodez.</source>
        <translation>Sair do assistente.</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copiar</translation>
    </message>
    <message>
        <source>Copy the selected text to the clipboard.</source>
        <translation>Copiar o texto seleccionado para a área de transferência.</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>&amp;Find in Text...</source>
        <translation>&amp;Encontrar no texto...</translation>
    </message>
    <message>
        <source>Open the Find dialog. Za Zuverodez will search the currently displayed page for the text you enter.</source>
        <translation>Abrir a caixa de procura. O assistente procurará na página actual o texto que inserir.</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>Find &amp;Next</source>
        <translation>Encontrar &amp;seguinte</translation>
    </message>
    <message>
        <source>F3</source>
        <translation>F3</translation>
    </message>
    <message>
        <source>Find &amp;Previous</source>
        <translation>Encontrar &amp;anterior</translation>
    </message>
    <message>
        <source>Shift+F3</source>
        <translation>Shift+F3</translation>
    </message>
    <message>
        <source>&amp;Home</source>
        <translation>&amp;Início</translation>
    </message>
    <message>
        <source>Go to the home page. Za Zuverodez's home page is the Toolkit Reference Documentation.</source>
        <translation>Vai para a página inicial do assistente.</translation>
    </message>
    <message>
        <source>Ctrl+Home</source>
        <translation>Ctrl+Home</translation>
    </message>
    <message>
        <source>&amp;Previous</source>
        <translation>&amp;Anterior</translation>
    </message>
    <message>
        <source>Go to the previous page.</source>
        <translation>Vai para a página anterior.</translation>
    </message>
    <message>
        <source>Alt+Left</source>
        <translation>Alt+Left</translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation>&amp;Seguinte</translation>
    </message>
    <message>
        <source>Go to the next page.</source>
        <translation>Vai para a página seguinte.</translation>
    </message>
    <message>
        <source>Alt+Right</source>
        <translation>Alt+Right</translation>
    </message>
    <message>
        <source>About Za Zuverodez</source>
        <translation>Sobre o assistente</translation>
    </message>
    <message>
        <source>Display further information about Za Zuverodez.</source>
        <translation>Mostrar mais informações acerca do assistente.</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>Sobre o Qt</translation>
    </message>
    <message>
        <source>Zoom &amp;in</source>
        <translation>&amp;Ampliar</translation>
    </message>
    <message>
        <source>Zoom in on the document, i.e. increase the font size.</source>
        <translation>Amplia o documento actual, ou seja, aumenta o tamanho da letra.</translation>
    </message>
    <message>
        <source>Ctrl++</source>
        <translation>Ctrl++</translation>
    </message>
    <message>
        <source>Zoom &amp;out</source>
        <translation>&amp;Reduzir</translation>
    </message>
    <message>
        <source>Zoom out on the document, i.e. decrease the font size.</source>
        <translation>Reduz o documento actual, ou seja, diminui o tamanho da letra.</translation>
    </message>
    <message>
        <source>Ctrl+-</source>
        <translation>Ctrl+-</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fechar</translation>
    </message>
    <message>
        <source>Close the current window.</source>
        <translation>Fecha a janela actual.</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <source>&amp;Add Bookmark</source>
        <translation>&amp;Adiciona marcador</translation>
    </message>
    <message>
        <source>Add the currently displayed page as a new bookmark.</source>
        <translation>Adicionar a página actual à lista de marcadores.</translation>
    </message>
    <message>
        <source>What's This?</source>
        <translation>O que é isto?</translation>
    </message>
    <message>
        <source>&quot;What's This?&quot; context sensitive help.</source>
        <translation>&quot;O que é isto?&quot; é uma ajuda de contexto.</translation>
    </message>
    <message>
        <source>Shift+F1</source>
        <translation>Shift+F1</translation>
    </message>
    <message>
        <source>Add Tab</source>
        <translation>Adiciona separador</translation>
    </message>
    <message>
        <source>Ctrl+Alt+N</source>
        <translation>Ctrl+Alt+N</translation>
    </message>
    <message>
        <source>Next Tab</source>
        <translation>Próximo separador</translation>
    </message>
    <message>
        <source>Ctrl+Alt+Right</source>
        <translation>Ctrl+Alt+Right</translation>
    </message>
    <message>
        <source>Previous Tab</source>
        <translation>Aba anterior</translation>
    </message>
    <message>
        <source>Ctrl+Alt+Left</source>
        <translation>Ctrl+Alt+Left</translation>
    </message>
    <message>
        <source>Close Tab</source>
        <translation>Fechar separador</translation>
    </message>
    <message>
        <source>Ctrl+Alt+Q</source>
        <translation>Ctrl+Alt+Q</translation>
    </message>
    <message>
        <source>Za Zuverodez Manual</source>
        <translation>Manual do assistente</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>Save Page As...</source>
        <translation>Guardar página como...</translation>
    </message>
    <message>
        <source>Ctrl+Alt+S</source>
        <translation>Ctrl+Alt+S</translation>
    </message>
    <message>
        <source>Sync with Table of Contents</source>
        <translation>Sincronizar com a tabela de conteúdos</translation>
    </message>
    <message>
        <source>Select the page in contents tab.</source>
        <translation>Seleccionar a página na tabela de conteúdos.</translation>
    </message>
    <message>
        <source>Font Settings...</source>
        <translation>Parâmetros da letra...</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Barra de ferramentas</translation>
    </message>
    <message>
        <source>Go</source>
        <translation>Ir para</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;juda</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Ficheiro</translation>
    </message>
    <message>
        <source>Boo&amp;kmarks</source>
        <translation>&amp;Marcadores</translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation>&amp;Ir para</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Visualizar</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Editar</translation>
    </message>
</context>
</TS>
