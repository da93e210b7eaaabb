// The two documentation readers: which one reads a file, the content-file and profile grammars,
// the path rule, the records they deliver and the error protocol.

#include "DocuParser.h"
#include "DocuParser310.h"
#include "DocuParser320.h"
#include "HelpDocTree.h"
#include "HelpProfile.h"
#include "PipeWaits.h"
#include "TestFiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

using namespace assistantLib;

// Registers the list type so QCOMPARE can print and compare lists of contents entries.
Q_DECLARE_METATYPE(QList<assistantLib::ContentsEntry>)

namespace {

// The parsers put this text in the protocol when their own grammar refuses input. Tests use it to
// tell a refusal from malformed XML.
const QByteArray consumerError = "error triggered by consumer";

} // namespace

// QTest runs every slot on one object, so every test shares one temporary folder and files with
// the same name are overwritten.
class DocuParserTest : public QObject
{
    Q_OBJECT

private slots:
    // init() runs before each test and fails it if the temporary folder could not be made.
    void init() { QVERIFY(dir.isValid()); }

    void sniffing_data();
    void sniffing();
    void sniffingOfFilesThatCannotBeRead();
    void pipesAreNeitherSniffedNorParsed();

    void contentFile();
    void contentFileRefusals_data();
    void contentFileRefusals();
    void errorProtocolNamesLineAndColumn();
    void malformedXmlKeepsWhatWasRead();
    void secondParseStartsAfresh();

    void profileFile();
    void profileElementNamesInAnyCase();
    void propertyWithoutText();
    void profileRefusals_data();
    void profileRefusals();
    void profileTakenOutlivesItsParser();
    void unknownElementsOfAProfileAreSkipped_data();
    void unknownElementsOfAProfileAreSkipped();

    void mergeContentFileIntoProfile();
    void mergeProfileIntoProfile();

private:
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        HelpDocTree::writeFile(path, content);
        return path;
    }
    // Returns null when forFile() refuses the file, leaving *ok untouched; otherwise it parses and
    // reports parseFile()'s result through ok.
    std::unique_ptr<DocuParser> parse(const QString &path, bool *ok = nullptr)
    {
        std::unique_ptr<DocuParser> parser(DocuParser::forFile(path));
        if (!parser)
            return parser;
        QFile file(path);
        const bool result = parser->parseFile(&file);
        if (ok)
            *ok = result;
        return parser;
    }
    // The link a parser gives a name relative to the folder: "index.html" in "/tmp/x" becomes
    // "file:/tmp/x/index.html".
    QString ref(const QString &relative) const { return "file:" + dir.path() + "/" + relative; }

    QTemporaryDir dir;
};

// A file counts as a profile only when the root start tag, in any case and after any number of
// blanks, carries version in double quotes as three single-digit parts of at least 3.2.0. Every
// other head, including an empty file, gets the content-file reader.
void DocuParserTest::sniffing_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("format");
    QTest::newRow("3.2.0") << QByteArray("<assistantconfig version=\"3.2.0\">") << int(ProfileFormat);
    QTest::newRow("3.9.9") << QByteArray("<assistantconfig version=\"3.9.9\">") << int(ProfileFormat);
    QTest::newRow("4.0.0") << QByteArray("<assistantconfig version=\"4.0.0\">") << int(ProfileFormat);
    QTest::newRow("3.1.9") << QByteArray("<assistantconfig version=\"3.1.9\">") << int(DcfFormat);
    QTest::newRow("2.9.9") << QByteArray("<assistantconfig version=\"2.9.9\">") << int(DcfFormat);
    QTest::newRow("capitals") << QByteArray("<ASSISTANTCONFIG VERSION=\"3.2.0\">") << int(ProfileFormat);
    QTest::newRow("two blanks") << QByteArray("<assistantconfig  version=\"3.2.0\">") << int(ProfileFormat);
    QTest::newRow("on a later line") << QByteArray("<!DOCTYPE assistantconfig>\n\n<assistantconfig version=\"3.2.0\">")
                                     << int(ProfileFormat);
    // "3.10.0" is not read as a number above 3.2.0: a two-digit part means a content file.
    QTest::newRow("two-digit part") << QByteArray("<assistantconfig version=\"3.10.0\">") << int(DcfFormat);
    QTest::newRow("two parts") << QByteArray("<assistantconfig version=\"3.2\">") << int(DcfFormat);
    QTest::newRow("single quotes") << QByteArray("<assistantconfig version='3.2.0'>") << int(DcfFormat);
    QTest::newRow("blank around =") << QByteArray("<assistantconfig version = \"3.2.0\">") << int(DcfFormat);
    QTest::newRow("attribute between") << QByteArray("<assistantconfig x=\"1\" version=\"3.2.0\">") << int(DcfFormat);
    QTest::newRow("content file") << QByteArray("<DCF ref=\"index.html\" title=\"t\">") << int(DcfFormat);
    QTest::newRow("empty file") << QByteArray() << int(DcfFormat);
}

void DocuParserTest::sniffing()
{
    QFETCH(QByteArray, head);
    QFETCH(int, format);
    // The head is followed by a closing tag, so the file holds only the start tag to sniff.
    std::unique_ptr<DocuParser> parser(DocuParser::forFile(write("sniff.xml", head + "\n</assistantconfig>\n")));
    QVERIFY(parser);
    QCOMPARE(int(parser->format()), format);
    // The reader's type follows the sniffed format: DocuParser320 exactly for profiles.
    QCOMPARE(dynamic_cast<DocuParser320 *>(parser.get()) != nullptr, format == ProfileFormat);
}

void DocuParserTest::sniffingOfFilesThatCannotBeRead()
{
    QVERIFY(!DocuParser::forFile(dir.filePath("missing.adp")));
    QVERIFY(QDir(dir.path()).mkdir("folder.adp"));
    QVERIFY(!DocuParser::forFile(dir.filePath("folder.adp")));
    // Past what memory holds (damaged on disk; sparse, so it costs no disk): once the end of
    // the program, now a file that cannot be read.
    QVERIFY(TestFiles::writeSparse(dir.filePath("huge.dcf"), TestFiles::overTwoGiB));
    QVERIFY(!DocuParser::forFile(dir.filePath("huge.dcf")));
    std::unique_ptr<DocuParser> parser(DocuParser::forFile(HelpDocTree::writeContentFile(dir.path(), "M")));
    QVERIFY(parser);
    QFile huge(dir.filePath("huge.dcf"));
    QVERIFY(!parser->parseFile(&huge));
    QVERIFY(!parser->errorProtocol().isEmpty());
}

void DocuParserTest::pipesAreNeitherSniffedNorParsed()
{
    const QString fifo = dir.filePath("pipe.adp");
    // mkfifo() returns 0 on success and makes a named pipe that would block a plain open for
    // reading.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::unique_ptr<DocuParser> sniffed;
    // The call must return without waiting on the pipe, and forFile() must refuse it.
    QVERIFY(endsWithoutWaitingOnPipe([&] { sniffed.reset(DocuParser::forFile(fifo)); }, fifo));
    QVERIFY(!sniffed);

    // A parser made for a file that a pipe has replaced since.
    std::unique_ptr<DocuParser> parser(DocuParser::forFile(HelpDocTree::writeContentFile(dir.path(), "M")));
    QVERIFY(parser);
    bool parsed = true;
    QVERIFY(endsWithoutWaitingOnPipe(
        [&] {
            QFile file(fifo);
            parsed = parser->parseFile(&file);
        },
        fifo));
    // Parsing a pipe fails, leaves an error protocol and delivers no contents.
    QVERIFY(!parsed);
    QVERIFY(!parser->errorProtocol().isEmpty());
    QVERIFY(parser->contentsList().isEmpty());
}

void DocuParserTest::contentFile()
{
    bool ok = false;
    // One content file exercises nesting, entities, whitespace in keywords, backslash and absolute
    // refs, and an empty ref.
    const auto parser = parse(write("manual.dcf",
        "<!DOCTYPE DCF>\n"
        "<DCF ref=\"index.html\" title=\"Manual\" icon=\"book.png\">\n"
        "  <section ref=\"one.html\" title=\"One\">\n"
        "    <keyword ref=\"one.html#a\">  Ruído   &amp;\n  atraso </keyword>\n"
        "    <section ref=\"sub\\two.html\" title=\"Two\">\n"
        "      <section ref=\"/abs\\three.html\" title=\"Three\">\n"
        "        <keyword ref=\"\">sem página</keyword>\n"
        "      </section>\n"
        "    </section>\n"
        "  </section>\n"
        "  <section ref=\"\" title=\"Empty\"/>\n"
        "</DCF>\n"), &ok);
    QVERIFY(parser);
    QVERIFY(ok);
    QCOMPARE(int(parser->format()), int(DcfFormat));
    QCOMPARE(parser->errorProtocol(), QString());
    QCOMPARE(parser->parsedFileName(), dir.filePath("manual.dcf"));

    // Depth is 0 for the DCF root and one more for each nested section. Relative refs are joined
    // to the file's folder, and an empty ref stays empty.
    const QList<ContentsEntry> expected = {
        {"Manual", ref("index.html"), 0},
        {"One", ref("one.html"), 1},
        {"Two", ref("sub\\two.html"), 2}, // the relative part keeps its backslashes
        {"Three", "file:/abs/three.html", 3}, // an absolute path gets slashes
        {"Empty", "", 1},
    };
    QCOMPARE(parser->contentsList(), expected);
    // "  Ruído   &amp;\n  atraso " is decoded and simplified to "Ruído & atraso"; an empty keyword
    // ref stays empty.
    const QList<KeywordEntry> keywords = {
        {QString::fromUtf8("Ruído & atraso"), ref("one.html#a")},
        {QString::fromUtf8("sem página"), ""},
    };
    QCOMPARE(parser->keywordList(), keywords);
}

// Each row gives the line at which the grammar refusal must be reported.
void DocuParserTest::contentFileRefusals_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("line");
    QTest::newRow("keyword directly in DCF")
        << QByteArray("<DCF ref=\"i.html\" title=\"t\">\n<keyword ref=\"a.html\">k</keyword>\n</DCF>") << 2;
    QTest::newRow("text between sections")
        << QByteArray("<DCF ref=\"i.html\" title=\"t\">\n<section ref=\"a\" title=\"a\"/>\nstray text\n</DCF>") << 4; // text is reported where it ends
    // The content-file root must be spelled "DCF"; unlike profile elements, a lower-case root is
    // refused.
    QTest::newRow("root in small letters") << QByteArray("<dcf ref=\"i.html\" title=\"t\">\n</dcf>") << 1;
    // A 3.1.0 profile is sniffed as a content file, whose grammar then refuses its root.
    QTest::newRow("profile of version 3.1")
        << QByteArray("<assistantconfig version=\"3.1.0\">\n<profile/>\n</assistantconfig>") << 1;
    QTest::newRow("unknown element")
        << QByteArray("<DCF ref=\"i.html\" title=\"t\">\n<section ref=\"a\" title=\"a\">\n<para/>\n</section>\n</DCF>")
        << 3;
    QTest::newRow("section outside DCF") << QByteArray("<section ref=\"a\" title=\"a\"/>") << 1;
    QTest::newRow("section in a keyword")
        << QByteArray("<DCF ref=\"i\" title=\"t\"><section ref=\"a\" title=\"a\">\n<keyword ref=\"k\">\n"
                      "<section ref=\"b\" title=\"b\"/></keyword></section></DCF>")
        << 3;
}

void DocuParserTest::contentFileRefusals()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, line);
    bool ok = true;
    const auto parser = parse(write("refused.dcf", xml + "\n"), &ok);
    QVERIFY(parser);
    QCOMPARE(int(parser->format()), int(DcfFormat));
    QVERIFY(!ok);
    // The protocol is one line: the message, then the line and column where reading stopped.
    const QRegularExpression protocol(QStringLiteral("^fatal parsing error: (.+) in line (\\d+), column (\\d+)\n$"));
    const QRegularExpressionMatch match = protocol.match(parser->errorProtocol());
    QVERIFY2(match.hasMatch(), qPrintable(parser->errorProtocol()));
    QCOMPARE(match.captured(1), QString::fromLatin1(consumerError));
    QCOMPARE(match.captured(2).toInt(), line);
}

void DocuParserTest::errorProtocolNamesLineAndColumn()
{
    bool ok = true;
    // Column 19 is the position right after the keyword's start tag: 2 blanks plus the 17
    // characters of <keyword ref="a">.
    const auto parser = parse(write("c.dcf", "<DCF ref=\"i.html\" title=\"t\">\n  <keyword ref=\"a\">oops</keyword>\n</DCF>\n"), &ok);
    QVERIFY(!ok);
    QCOMPARE(parser->errorProtocol(), QString("fatal parsing error: error triggered by consumer in line 2, column 19\n"));
    // What was read before the error stays.
    QCOMPARE(parser->contentsList().size(), 1);
}

// The input stops with two elements open, so the XML reader rather than the grammar ends the
// parse. The root, A and B, plus one keyword, are kept.
void DocuParserTest::malformedXmlKeepsWhatWasRead()
{
    bool ok = true;
    const auto parser = parse(write("broken.dcf",
        "<DCF ref=\"i.html\" title=\"t\">\n"
        "<section ref=\"a.html\" title=\"A\"><keyword ref=\"a.html\">alpha</keyword></section>\n"
        "<section ref=\"b.html\" title=\"B\">\n"), &ok);
    QVERIFY(!ok);
    QVERIFY2(parser->errorProtocol().startsWith("fatal parsing error: "), qPrintable(parser->errorProtocol()));
    QVERIFY(!parser->errorProtocol().contains(QString::fromLatin1(consumerError)));
    QCOMPARE(parser->contentsList().size(), 3);
    QCOMPARE(parser->keywordList().size(), 1);
}

// A failed parse must leave nothing behind: the second parse, with the same reader, clears the
// protocol and lists and records the new file name.
void DocuParserTest::secondParseStartsAfresh()
{
    const QString bad = write("bad.dcf", "<DCF ref=\"i\" title=\"t\">\n<x/>\n</DCF>\n");
    const QString good = HelpDocTree::writeContentFile(dir.path(), "Good", 2);
    std::unique_ptr<DocuParser> parser(DocuParser::forFile(good));
    QFile badFile(bad);
    QVERIFY(!parser->parseFile(&badFile));
    QFile goodFile(good);
    QVERIFY(parser->parseFile(&goodFile));
    QCOMPARE(parser->errorProtocol(), QString());
    QCOMPARE(parser->contentsList().size(), 3);
    QCOMPARE(parser->keywordList().size(), 2);
    // writeContentFile() with 2 gives the root plus two sections and two keywords, as the counts
    // above show.
    QCOMPARE(parser->parsedFileName(), good);
}

void DocuParserTest::profileFile()
{
    bool ok = false;
    const QString path = write("helpIndex.adp",
        "<!DOCTYPE assistantconfig>\n"
        "<assistantconfig version=\"3.2.0\">\n"
        "  <profile>\n"
        "    <property name=\"name\">kalvoro</property>\n"
        "    <property name=\"title\"> Ajuda  &amp; mais </property>\n"
        "    <property name=\"startpage\">index.html</property>\n"
        "    <property name=\"abouturl\">/abs\\about.html</property>\n"
        "    <property name=\"applicationicon\">icon.png</property>\n"
        "    <property name=\"assistantdocs\">manual</property>\n"
        "  </profile>\n"
        "  <dcf ref=\"index.html\" title=\"Manual\" icon=\"book.png\">\n"
        "    <section ref=\"a.html\" title=\"A\">\n"
        "      <section ref=\"b.html\" title=\"B\">\n"
        "        <section ref=\"c.html\" title=\"C\">\n"
        "          <keyword ref=\"c.html#x\">x &lt;y&gt;</keyword>\n"
        "        </section>\n"
        "      </section>\n"
        "    </section>\n"
        "  </dcf>\n"
        "  <dcf ref=\"other.html\" title=\"Other\">\n"
        "    <section ref=\"o.html\" title=\"O\"/>\n"
        "  </dcf>\n"
        "</assistantconfig>\n");
    const auto parser = parse(path, &ok);
    QVERIFY(ok);
    QCOMPARE(parser->errorProtocol(), QString());
    auto *profileParser = dynamic_cast<DocuParser320 *>(parser.get());
    QVERIFY(profileParser);
    const HelpProfile *profile = profileParser->profile();

    // Four properties name files and are made absolute; the others stay exactly as written.
    QMap<QString, QString> properties;
    properties["name"] = "kalvoro";
    properties["title"] = " Ajuda  & mais ";
    properties["startpage"] = ref("index.html");
    properties["abouturl"] = "file:/abs/about.html";
    properties["applicationicon"] = ref("icon.png");
    properties["assistantdocs"] = ref("manual");
    QCOMPARE(profile->properties, properties);

    // Every set's documentation file is the profile file itself.
    QCOMPARE(profile->docFiles, QStringList(path));
    // The keys come out sorted because titleToFile is a QMap.
    QCOMPARE(profile->titleToFile.keys(), QStringList({"Manual", "Other"}));
    QCOMPARE(profile->titleToFile.value("Other"), path);
    QCOMPARE(profile->indexPages.value("Manual"), ref("index.html"));
    QCOMPARE(profile->docIcons.value("Manual"), ref("book.png"));
    // "Other" has no icon attribute, so it gets no docIcons entry.
    QVERIFY(!profile->docIcons.contains("Other"));

    // Each dcf element starts again at depth 0, and the sets' entries follow each other in file
    // order.
    const QList<ContentsEntry> expected = {
        {"Manual", ref("index.html"), 0}, {"A", ref("a.html"), 1}, {"B", ref("b.html"), 2},
        {"C", ref("c.html"), 3},          {"Other", ref("other.html"), 0}, {"O", ref("o.html"), 1},
    };
    QCOMPARE(parser->contentsList(), expected);
    QCOMPARE(parser->keywordList(), QList<KeywordEntry>({{"x <y>", ref("c.html#x")}}));
}

// In a profile, every element name, from the root to keyword, is matched regardless of case.
void DocuParserTest::profileElementNamesInAnyCase()
{
    bool ok = false;
    const auto parser = parse(write("caps.adp",
        "<ASSISTANTCONFIG VERSION=\"3.2.0\">\n"
        "<Profile><PROPERTY name=\"name\">caps</PROPERTY></Profile>\n"
        "<DCF ref=\"i.html\" title=\"T\"><Section ref=\"s.html\" title=\"S\"><KEYWORD ref=\"s.html\">k</KEYWORD></Section></DCF>\n"
        "</ASSISTANTCONFIG>\n"), &ok);
    QVERIFY(ok);
    const HelpProfile *profile = static_cast<DocuParser320 *>(parser.get())->profile();
    QCOMPARE(profile->properties.value("name"), QString("caps"));
    QCOMPARE(profile->titleToFile.keys(), QStringList("T"));
    QCOMPARE(parser->keywordList().size(), 1);
}

void DocuParserTest::propertyWithoutText()
{
    bool ok = false;
    const auto parser = parse(write("p.adp",
        "<assistantconfig version=\"3.2.0\"><profile>\n"
        "<property name=\"name\">first</property>\n"
        "<property name=\"title\"></property>\n"
        "<property name=\"aboutmenutext\">   </property>\n"
        "</profile></assistantconfig>\n"), &ok);
    QVERIFY(ok);
    // The value is not cleared between properties: a property without text takes the one before.
    const HelpProfile *profile = static_cast<DocuParser320 *>(parser.get())->profile();
    // Text of blanks only counts as no text, so "aboutmenutext" also takes the earlier value.
    QCOMPARE(profile->properties.value("title"), QString("first"));
    QCOMPARE(profile->properties.value("aboutmenutext"), QString("first"));
}

void DocuParserTest::profileRefusals_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("line"); // counted with the root's own line before the body
    QTest::newRow("first property without text")
        << QByteArray("<profile>\n<property name=\"name\"></property>\n</profile>") << 3;
    QTest::newRow("property without name")
        << QByteArray("<profile>\n<property>value</property>\n</profile>") << 3;
    QTest::newRow("last section with an empty ref")
        << QByteArray("<dcf ref=\"i.html\" title=\"t\">\n<section ref=\"\" title=\"s\"/>\n</dcf>") << 4;
    QTest::newRow("set without any ref") << QByteArray("<dcf title=\"t\">\n</dcf>") << 3;
    QTest::newRow("keyword directly in dcf")
        << QByteArray("<dcf ref=\"i.html\" title=\"t\">\n<keyword ref=\"k.html\">text</keyword>\n</dcf>") << 3;
    QTest::newRow("dcf inside profile")
        << QByteArray("<profile>\n<dcf ref=\"i.html\" title=\"t\"><section ref=\"s\" title=\"s\">\n"
                      "<keyword ref=\"k\">text</keyword></section></dcf>\n</profile>")
        << 4;
    QTest::newRow("text in the root") << QByteArray("stray\n") << 4;
}

void DocuParserTest::profileRefusals()
{
    QFETCH(QByteArray, body);
    QFETCH(int, line);
    bool ok = true;
    const auto parser = parse(write("refused.adp", "<assistantconfig version=\"3.2.0\">\n" + body + "\n</assistantconfig>\n"), &ok);
    QCOMPARE(int(parser->format()), int(ProfileFormat));
    QVERIFY(!ok);
    const QRegularExpression protocol(QStringLiteral("^fatal parsing error: error triggered by consumer in line (\\d+), column \\d+\n$"));
    const QRegularExpressionMatch match = protocol.match(parser->errorProtocol());
    QVERIFY2(match.hasMatch(), qPrintable(parser->errorProtocol()));
    QCOMPARE(match.captured(1).toInt(), line);
}

void DocuParserTest::profileTakenOutlivesItsParser()
{
    const QString path = HelpDocTree::writeProfile(dir.path(), "taken");
    std::unique_ptr<HelpProfile> profile;
    {
        const auto parser = parse(path);
        // takeProfile() hands the profile over, so it stays usable after the parser goes out of
        // scope.
        profile.reset(static_cast<DocuParser320 *>(parser.get())->takeProfile());
    }
    QCOMPARE(profile->properties.value("name"), QString("taken"));
    QCOMPARE(profile->docFiles, QStringList(path));
}

// An element the reader does not know, anywhere, is passed over with all it holds: the
// properties and sets around it are read as if it were not there.
void DocuParserTest::unknownElementsOfAProfileAreSkipped_data()
{
    QTest::addColumn<QByteArray>("atRoot");
    QTest::addColumn<QByteArray>("inProfile");
    QTest::addColumn<QByteArray>("inSet");
    QTest::addColumn<QString>("element");
    QTest::addColumn<int>("line");
    const QByteArray none;
    QTest::newRow("empty, under the root") << QByteArray("<meta/>") << none << none << "meta" << 2;
    QTest::newRow("with text, under the root") << QByteArray("<Meta name=\"x\">text</Meta>") << none << none << "Meta" << 2;
    QTest::newRow("empty, in the profile") << none << QByteArray("<extra/>") << none << "extra" << 4;
    // Known elements inside an unknown one are skipped with it, so "lost" does not replace the
    // later "kept".
    QTest::newRow("holding known elements and text, in the profile")
        << none << QByteArray("<extra><property name=\"name\">lost</property>words<dcf ref=\"x\"/></extra>") << none
        << "extra" << 4;
    QTest::newRow("nested, in a set") << none << none << QByteArray("<note>see <b>this</b></note>") << "note" << 9;
}

void DocuParserTest::unknownElementsOfAProfileAreSkipped()
{
    QFETCH(QByteArray, atRoot);
    QFETCH(QByteArray, inProfile);
    QFETCH(QByteArray, inSet);
    QFETCH(QString, element);
    QFETCH(int, line);
    const QString path = write("extended.adp", "<assistantconfig version=\"3.2.0\">\n"
                                               "  " + atRoot + "\n"
                                               "  <profile>\n"
                                               "    " + inProfile + "\n"
                                               "    <property name=\"name\">kept</property>\n"
                                               "    <property name=\"title\">T</property>\n"
                                               "  </profile>\n"
                                               "  <dcf ref=\"i.html\" title=\"Set\">\n"
                                               "    " + inSet + "\n"
                                               "    <section ref=\"a.html\" title=\"A\"><keyword ref=\"a.html\">ka</keyword></section>\n"
                                               "  </dcf>\n"
                                               "</assistantconfig>\n");
    // The warning must name the file, the element as spelled and its line; QTest fails the test if
    // it never appears.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Profile %1: unknown element <%2> skipped \\(line %3, column \\d+\\)$")
                                                .arg(QRegularExpression::escape(path), element)
                                                .arg(line)));
    bool ok = false;
    const auto parser = parse(path, &ok);
    QVERIFY2(ok, qPrintable(parser->errorProtocol()));
    HelpProfile *profile = static_cast<DocuParser320 *>(parser.get())->profile();
    QCOMPARE(profile->properties.value("name"), QString("kept"));
    QCOMPARE(profile->properties.value("title"), QString("T"));
    QCOMPARE(profile->docFiles, QStringList(path));
    QCOMPARE(profile->indexPages.value("Set"), ref("i.html"));
    // The set and section A are the only contents entries, so nothing inside the skipped element
    // adds one.
    QCOMPARE(parser->contentsList().size(), 2);
    QCOMPARE(parser->contentsList().at(1).title, QString("A"));
    QCOMPARE(parser->keywordList().size(), 1);
}

void DocuParserTest::mergeContentFileIntoProfile()
{
    // The merge appends the content file to docFiles, and its icon and index page are plain paths.
    const QString path = HelpDocTree::writeContentFile(dir.path(), "Extra");
    const auto parser = parse(path);
    HelpProfile profile;
    profile.addDocFile("/doc/old.dcf", "Old");
    parser->mergeInto(&profile);
    QCOMPARE(profile.docFiles, QStringList({"/doc/old.dcf", path}));
    QCOMPARE(profile.titleToFile.value("Extra"), path);
    QCOMPARE(profile.docIcons.value("Extra"), dir.filePath("book.png")); // without "file:" in a content file
    QCOMPARE(profile.indexPages.value("Extra"), dir.filePath("index.html"));
}

void DocuParserTest::mergeProfileIntoProfile()
{
    const QString path = HelpDocTree::writeProfile(dir.path(), "merged");
    const auto parser = parse(path);
    HelpProfile profile;
    // The existing title is taken over by the profile's file; docFiles is left as it was.
    profile.addDocFile("/doc/old.dcf", "Manual merged");
    parser->mergeInto(&profile);
    // Titles, icons and index pages are copied over the existing ones; the file list and the
    // image directories are not.
    QCOMPARE(profile.titleToFile.value("Manual merged"), path);
    QCOMPARE(profile.indexPages.value("Manual merged"), ref("index.html"));
    QCOMPARE(profile.docIcons.value("Manual merged"), ref("book.png"));
    QCOMPARE(profile.docFiles, QStringList("/doc/old.dcf"));
}

// Runs the tests with a QCoreApplication only, with no GUI.
QTEST_GUILESS_MAIN(DocuParserTest)
#include "DocuParserTest.moc"
