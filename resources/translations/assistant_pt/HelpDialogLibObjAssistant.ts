<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="en">
<context>
    <name>HelpDialogLibObjAssistant</name>
    <message>
        <source>Help</source>
        <translation>Ajuda</translation>
    </message>
    <message>
        <source>&lt;b&gt;Help&lt;/b&gt;&lt;p&gt;Choose the topic you want help on from the contents list, or search the index for keywords.&lt;/p&gt;</source>
        <translation>&lt;b&gt;Ajuda&lt;/b&gt;&lt;p&gt;Escolha o tópico de que pretende obter ajuda, na lista de conteúdos, ou procure no índice de palavras-chave.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Displays help topics organized by category, index or bookmarks. Another tab inherits the full text search.</source>
        <translation>Mostra os tópicos de ajuda organizados por categoria, índice ou marcações. Um separador novo herda a procura de texto actual.</translation>
    </message>
    <message>
        <source>column 1</source>
        <translation>coluna 1</translation>
    </message>
    <message>
        <source>&lt;b&gt;Help topics organized by category.&lt;/b&gt;&lt;p&gt;Double-click an item to see the topics in that category. To view a topic, just double-click it.&lt;/p&gt;</source>
        <translation>&lt;b&gt;Tópicos de ajuda organizados por categoria.&lt;/b&gt;&lt;p&gt;Clique duplo num item para ver os tópicos nessa categoria. Para ver um tópico, faça-lhe clique duplo.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Con&amp;tents</source>
        <translation>Con&amp;teúdos</translation>
    </message>
    <message>
        <source>&amp;Look For:</source>
        <translation>&amp;Procurar por:</translation>
    </message>
    <message>
        <source>Enter keyword</source>
        <translation>Insira palavra</translation>
    </message>
    <message>
        <source>&lt;b&gt;Enter a keyword.&lt;/b&gt;&lt;p&gt;The list will select an item that matches the entered string best.&lt;/p&gt;</source>
        <translation>&lt;b&gt;Insira uma palavra.&lt;/b&gt;&lt;p&gt;A lista seleccionará um item que melhor corresponda à frase inserida.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;List of available help topics.&lt;/b&gt;&lt;p&gt;Double-click on an item to open its help page. If more than one is found, you must specify which page you want.&lt;/p&gt;</source>
        <translation>&lt;b&gt;Lista os tópicos de ajuda disponíveis.&lt;/b&gt;&lt;p&gt;Faça clique duplo num item para abrir a sua página de ajuda. Se mais que um é encontrado, deve especificar que página pretende.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&amp;Index</source>
        <translation>Índ&amp;ice</translation>
    </message>
    <message>
        <source>Displays the list of bookmarks.</source>
        <translation>Mostra a lista de marcadores.</translation>
    </message>
    <message>
        <source>Add new bookmark</source>
        <translation>Adicionar novo marcador</translation>
    </message>
    <message>
        <source>Add the currently displayed page as a new bookmark.</source>
        <translation>Adicionar a página actual aos marcadores.</translation>
    </message>
    <message>
        <source>&amp;New</source>
        <translation>&amp;Novo</translation>
    </message>
    <message>
        <source>Delete bookmark</source>
        <translation>Apagar marcador</translation>
    </message>
    <message>
        <source>Delete the selected bookmark.</source>
        <translation>Apagar o marcador seleccionado.</translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation>&amp;Apagar</translation>
    </message>
    <message>
        <source>&amp;Bookmarks</source>
        <translation>&amp;Marcadores</translation>
    </message>
    <message>
        <source>Searching f&amp;or:</source>
        <translation>Procurar p&amp;or:</translation>
    </message>
    <message>
        <source>Enter searchword(s).</source>
        <translation>Insira a(s) palavra(s) de procura.</translation>
    </message>
    <message>
        <source>&lt;b&gt;Enter search word(s).&lt;/b&gt;&lt;p&gt;Enter here the word(s) you are looking for. The words may contain wildcards (*). For a sequence of words quote them.&lt;/p&gt;</source>
        <translation>&lt;b&gt;Insira a(s) palavra(s) de procura.&lt;/b&gt;&lt;p&gt;Insira aqui a(s) palavra(s) que pretende procurar. As palavras podem ter asteriscos (*). Para uma sequência de palavras, insira-as entre aspas.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Found documents&lt;/b&gt;&lt;p&gt;This list contains all found documents from the last search. The documents are ordered, i.e. the first document has the most matches.&lt;/p&gt;</source>
        <translation>&lt;b&gt;Encontrou documentos&lt;/b&gt;&lt;p&gt;Esta lista contém todos os documentos encontrados na última procura. Os documentos estão ordenados pelo maior número de palavras encontradas.&lt;/p&gt;</translation>
    </message>
    <message>
        <source>Found &amp;Documents:</source>
        <translation>Encontrou os &amp;Documentos:</translation>
    </message>
    <message>
        <source>Display the help page.</source>
        <translation>Mostrar a página de ajuda.</translation>
    </message>
    <message>
        <source>Display the help page for the full text search.</source>
        <translation>Mostra a página de ajuda para a procura de texto.</translation>
    </message>
    <message>
        <source>He&amp;lp</source>
        <translation>A&amp;juda</translation>
    </message>
    <message>
        <source>Start searching.</source>
        <translation>Iniciar a procura.</translation>
    </message>
    <message>
        <source>Pressing this button starts the search.</source>
        <translation>Ao pressionar este botão, inicia a procura.</translation>
    </message>
    <message>
        <source>&amp;Search</source>
        <translation>&amp;Procurar</translation>
    </message>
    <message>
        <source>Preparing...</source>
        <translation>A preparar...</translation>
    </message>
</context>
</TS>
