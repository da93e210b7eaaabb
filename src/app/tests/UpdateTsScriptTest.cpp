// The catalogue update script, run on a small source tree of its own: which messages it finds
// under which context, how it merges the English catalogue, and that lrelease and QTranslator
// accept what it writes.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

struct TsMessage
{
    QString context;
    QString source;
    QString comment;
    QString translation;
    QString type;
};

// Flattens a .ts file into messages in document order, each tagged with the context name seen most
// recently. A message is added only when its translation element is reached, so its source and
// comment must come before the translation. A file that cannot be opened gives an empty list. A
// parse error ends the loop, and whatever was read before it is kept.
QList<TsMessage> readTs(const QString &path)
{
    QList<TsMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    TsMessage current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Resetting here stops a comment from one message carrying over into the next one,
            // which may have none.
            current = TsMessage();
            current.context = context;
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            current.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // The type attribute is read before readElementText, which moves the reader past the
            // start element.
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            current.translation = xml.readElementText();
            messages << current;
        }
    }
    return messages;
}

// Matches on context and source only, so for two disambiguated messages it returns the first. The
// pointer points into messages and stays valid only while that list is unchanged.
const TsMessage *find(const QList<TsMessage> &messages, const QString &context, const QString &source)
{
    for (const TsMessage &m : messages)
        if (m.context == context && m.source == source)
            return &m;
    return nullptr;
}

// Runs the script on app/ and ts/ below root; returns its exit code (-1 when it did not run).
int runScript(const QString &root, QByteArray *output)
{
    QProcess script;
    // Merged channels put the script's errors and its normal output in one buffer, which callers
    // show when a check fails.
    script.setProcessChannelMode(QProcess::MergedChannels);
    // If python3 is not found the path is empty and start fails. waitForFinished then returns
    // false, which gives -1.
    script.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
                 {QStringLiteral(KALVORO_UPDATE_TS), QStringLiteral("--app-dir"), root + QStringLiteral("/app"),
                  QStringLiteral("--ts-dir"), root + QStringLiteral("/ts"), QStringLiteral("--quiet")});
    if (!script.waitForFinished(30000))
        return -1;
    *output = script.readAll();
    // A crash does not count as a normal exit, so its exit code is replaced by -1.
    return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
}

// Missing parent folders are created first, so fixtures can sit in nested paths such as forms/.
// QVERIFY only returns from this helper, so a failed open does not stop the calling test.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// initTestCase runs the script once over a temporary tree. The later tests only read the pt and en
// catalogues it produced, so they depend on that setup passing.
class UpdateTsScriptTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void collectsEveryMessageUnderItsContext_data();
    void collectsEveryMessageUnderItsContext();
    void skipsWhatIsNotTranslated();
    void portugueseCatalogueIsUntranslated();
    void englishMergeKeepsTranslations();
    void catalogueCompilesAndLoads();
    void damagedEnglishCatalogueIsLeftAlone();

private:
    // Lives as long as the test object, so the tree and both catalogues last from initTestCase to
    // the last test.
    QTemporaryDir dir;
    QList<TsMessage> pt;
    QList<TsMessage> en;
};

void UpdateTsScriptTest::initTestCase()
{
    QVERIFY(dir.isValid());
    const QString app = dir.filePath(QStringLiteral("app"));
    // The inline tr uses escaped quotes, which the script must unescape to Texto "entre aspas".
    writeFile(app + "/Painel.h", R"SRC(#pragma once
#include <QWidget>
class Painel : public QWidget
{
    Q_OBJECT
public:
    Painel();
    QString inlineText() const { return tr("Texto \"entre aspas\""); }
};
)SRC");
    // The u8 prefix keeps the accented literals in UTF-8. The file mixes tr calls that must be
    // found with tr text inside comments and inside a string, which must not be found.
    writeFile(app + "/Painel.cpp", u8R"SRC(#include "Painel.h"
// tr("comentado numa linha")
/* tr("comentado num bloco") */
static const char *note = "tr(\"dentro de uma cadeia\")";

Painel::Painel()
    : QWidget(nullptr)
{
    setToolTip(tr("Olá\nmundo"));
    setWindowTitle(tr("Parte um, " "parte dois"));
    setStatusTip(tr("Ambíguo", "botão"));
    setStatusTip(tr("Ambíguo", "menu"));
    setObjectName(QObject::tr("Do objecto"));
    setAccessibleName(QCoreApplication::translate("OutroContexto", "Traduzido à parte"));
    auto later = [this]() { return tr("Numa lambda"); };
    (void)later;
}
)SRC");
    // In this form the notr string and the empty string must be skipped, and the escaped markup
    // must come out as plain < and &.
    writeFile(app + "/forms/Painel.ui", u8R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>PainelForm</class>
 <widget class="QWidget" name="PainelForm">
  <property name="windowTitle"><string>Título do formulário</string></property>
  <widget class="QLabel" name="a"><property name="text"><string>Na lista</string></property></widget>
  <widget class="QLabel" name="b"><property name="text"><string notr="true">fixo</string></property></widget>
  <widget class="QLabel" name="c"><property name="text"><string></string></property></widget>
  <widget class="QLabel" name="d"><property name="text"><string>Menor &lt; maior &amp; mais</string></property></widget>
 </widget>
</ui>
)");
    // An English catalogue from an earlier run: one translation still used, one whose text
    // has gone from the sources, one message that was never translated.
    writeFile(dir.filePath("ts/kalvoro_en.ts"), u8R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>PainelForm</name>
    <message><source>Na lista</source><translation>In the list</translation></message>
    <message><source>Antigo</source><translation>Old</translation></message>
    <message><source>Nunca traduzido</source><translation type="unfinished"></translation></message>
</context>
</TS>
)");

    // The script is a developer's tool: without python3 there is nothing to check.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    // QSKIP in initTestCase skips every test in the class.
    if (python.isEmpty())
        QSKIP("python3 is not installed");

    QByteArray output;
    QVERIFY2(runScript(dir.path(), &output) == 0, output.constData());

    pt = readTs(dir.filePath(QStringLiteral("ts/kalvoro_pt.ts")));
    en = readTs(dir.filePath(QStringLiteral("ts/kalvoro_en.ts")));
    // Only pt must be non-empty here; the contents of en are checked in
    // englishMergeKeepsTranslations.
    QVERIFY(!pt.isEmpty());
}

void UpdateTsScriptTest::collectsEveryMessageUnderItsContext_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("comment");
    // Each expected source is the unescaped text: the \n in the fixture becomes a real line break,
    // and the two adjacent literals join into one string.
    QTest::newRow("inline in the class body") << "Painel" << "Texto \"entre aspas\"" << "";
    QTest::newRow("escaped line break") << "Painel" << QString::fromUtf8("Olá\nmundo") << "";
    QTest::newRow("adjacent literals") << "Painel" << "Parte um, parte dois" << "";
    // Only the "botão" variant is listed here; the "menu" variant is covered by the count in
    // skipsWhatIsNotTranslated.
    QTest::newRow("disambiguation") << "Painel" << QString::fromUtf8("Ambíguo") << QString::fromUtf8("botão");
    QTest::newRow("QObject::tr") << "QObject" << "Do objecto" << "";
    QTest::newRow("translate") << "OutroContexto" << QString::fromUtf8("Traduzido à parte") << "";
    QTest::newRow("inside a lambda") << "Painel" << "Numa lambda" << "";
    QTest::newRow("form title") << "PainelForm" << QString::fromUtf8("Título do formulário") << "";
    QTest::newRow("form markup") << "PainelForm" << "Menor < maior & mais" << "";
}

void UpdateTsScriptTest::collectsEveryMessageUnderItsContext()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, comment);
    bool found = false;
    // The comment is compared as well, so the disambiguation row fails if the script drops the
    // comment.
    for (const TsMessage &m : pt)
        found = found || (m.context == context && m.source == source && m.comment == comment);
    QVERIFY2(found, qPrintable(context + " / " + source));
}

void UpdateTsScriptTest::skipsWhatIsNotTranslated()
{
    QStringList sources;
    for (const TsMessage &m : pt)
        sources << m.source;
    // The empty entry stands for the form's empty string property, which must not produce a
    // message.
    for (const char *absent : {"comentado numa linha", "comentado num bloco", "dentro de uma cadeia", "fixo", ""})
        QVERIFY2(!sources.contains(QString::fromUtf8(absent)), absent);
    // The two disambiguated texts stay apart; nothing else is listed twice.
    QCOMPARE(sources.count(QString::fromUtf8("Ambíguo")), 2);
    // 11 is the nine data rows, plus the "menu" variant of Ambíguo, plus "Na lista" from the form.
    QCOMPARE(pt.size(), 11);
}

void UpdateTsScriptTest::portugueseCatalogueIsUntranslated()
{
    for (const TsMessage &m : pt) {
        // A newly created catalogue has no translations, so every entry is empty and marked
        // unfinished.
        QCOMPARE(m.translation, QString());
        QCOMPARE(m.type, QStringLiteral("unfinished"));
    }
}

void UpdateTsScriptTest::englishMergeKeepsTranslations()
{
    const TsMessage *kept = find(en, "PainelForm", "Na lista");
    QVERIFY(kept);
    QCOMPARE(kept->translation, QStringLiteral("In the list"));
    // A translation that is still in use keeps an empty type, which means it is finished.
    QCOMPARE(kept->type, QString());

    const TsMessage *gone = find(en, "PainelForm", "Antigo");
    QVERIFY(gone);
    QCOMPARE(gone->translation, QStringLiteral("Old"));
    // Text that has left the sources keeps its translation but is marked vanished.
    QCOMPARE(gone->type, QStringLiteral("vanished"));

    // An untranslated message whose text has left the sources is dropped instead of being kept as
    // vanished.
    QVERIFY(!find(en, "PainelForm", "Nunca traduzido"));

    const TsMessage *added = find(en, "Painel", "Numa lambda");
    QVERIFY(added);
    QCOMPARE(added->type, QStringLiteral("unfinished"));
    // The 11 messages of pt plus the vanished "Antigo" give 12. The dropped "Nunca traduzido" adds
    // nothing.
    QCOMPARE(en.size(), pt.size() + 1);
}

void UpdateTsScriptTest::catalogueCompilesAndLoads()
{
    const QString qm = dir.filePath(QStringLiteral("kalvoro_en.qm"));
    QProcess lrelease;
    lrelease.setProcessChannelMode(QProcess::MergedChannels);
    lrelease.start(QStringLiteral(KALVORO_LRELEASE),
                   {QStringLiteral("-silent"), dir.filePath(QStringLiteral("ts/kalvoro_en.ts")), QStringLiteral("-qm"), qm});
    QVERIFY(lrelease.waitForFinished(30000));
    QVERIFY2(lrelease.exitCode() == 0, lrelease.readAll().constData());

    QTranslator translator;
    QVERIFY(translator.load(qm));
    QCOMPARE(translator.translate("PainelForm", "Na lista"), QStringLiteral("In the list"));
    // QTranslator returns an empty string when it has no translation, so this shows the vanished
    // entry was not compiled into the .qm.
    QCOMPARE(translator.translate("PainelForm", "Antigo"), QString());
}

void UpdateTsScriptTest::damagedEnglishCatalogueIsLeftAlone()
{
    // A separate tree, so the catalogues the other tests read stay untouched.
    QTemporaryDir other;
    writeFile(other.filePath(QStringLiteral("app/A.cpp")), "A::A() { tr(\"Texto\"); }\n");
    // The XML stops inside a message, so the English catalogue cannot be parsed.
    const QByteArray damaged = "<?xml version=\"1.0\"?>\n<TS><context><name>A</name><message>";
    writeFile(other.filePath(QStringLiteral("ts/kalvoro_en.ts")), damaged);

    QByteArray output;
    // The script must exit with 1 and name the damaged file. It must leave that file byte for byte
    // as it was and create no Portuguese catalogue either.
    QCOMPARE(runScript(other.path(), &output), 1);
    QVERIFY2(output.contains("kalvoro_en.ts") && output.contains("nothing was changed"), output.constData());
    QFile en(other.filePath(QStringLiteral("ts/kalvoro_en.ts")));
    QVERIFY(en.open(QIODevice::ReadOnly));
    QCOMPARE(en.readAll(), damaged);
    QVERIFY(!QFile::exists(other.filePath(QStringLiteral("ts/kalvoro_pt.ts"))));
}

// No GUI application is needed, because QProcess and QTranslator only need QCoreApplication.
QTEST_GUILESS_MAIN(UpdateTsScriptTest)
#include "UpdateTsScriptTest.moc"
