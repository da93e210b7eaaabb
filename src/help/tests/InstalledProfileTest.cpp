// The documentation beside the built executable, read as the help browser reads it: each
// language's profile parses without an error with the real profile reader, and every page,
// section, keyword target, anchor, icon and picture it names, or that its pages link to, exists.
// The pages are UTF-8 with the charset in their first meta tag (the full-text index reads only
// that one) and reach nothing outside the help folder.

#include "Config.h"
#include "DocuParser.h"
#include "DocuParser320.h"
#include "HelpProfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextCodec>
#include <QUrl>

#include <memory>

using namespace assistantLib;

namespace {

const QString helpFolder = QStringLiteral(KALVORO_HELP_BUILD_DIR);

QString profilePath(const QString &language)
{
    return helpFolder + QLatin1Char('/') + language + QStringLiteral("/helpIndex.adp");
}

QString readUtf8(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open ") + path;
        return QString();
    }
    const QByteArray bytes = file.readAll();
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0)
        *error = path + QStringLiteral(" is not valid UTF-8");
    return text;
}

// The anchors a page defines, by <a name="..."> or an id attribute.
QSet<QString> anchorsOf(const QString &html)
{
    static const QRegularExpression anchor(QStringLiteral("<a\\s[^>]*name=\"([^\"]+)\"|\\sid=\"([^\"]+)\""),
                                           QRegularExpression::CaseInsensitiveOption);
    QSet<QString> names;
    for (auto it = anchor.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names.insert(m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    return names;
}

// Checks one target (a path with an optional "#anchor") and returns what is wrong with it.
QString checkTarget(const QString &path, const QString &anchor, const QString &namedBy)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.canonicalFilePath().startsWith(QDir(helpFolder).canonicalPath() + QLatin1Char('/')))
        return QStringLiteral("%1 names %2, which is not a file of the help folder").arg(namedBy, path);
    if (anchor.isEmpty())
        return QString();
    QString error;
    const QString html = readUtf8(path, &error);
    if (!error.isEmpty())
        return error;
    if (!anchorsOf(html).contains(anchor))
        return QStringLiteral("%1 names the anchor #%2, which %3 does not define").arg(namedBy, anchor, path);
    return QString();
}

// A reference as the parser gives it: a "file:" URL, absolute, with an optional fragment.
QString checkReference(const QString &reference, const QString &namedBy)
{
    if (!reference.startsWith(QLatin1String("file:")))
        return QStringLiteral("%1 has the reference '%2', not a file").arg(namedBy, reference);
    const QString rest = reference.mid(5);
    const int hash = rest.indexOf(QLatin1Char('#'));
    return checkTarget(hash < 0 ? rest : rest.left(hash), hash < 0 ? QString() : rest.mid(hash + 1), namedBy);
}

struct ParsedProfile
{
    std::unique_ptr<DocuParser> parser;
    QList<ContentsEntry> contents;
    QList<KeywordEntry> keywords;
    QMap<QString, QString> properties;
};

ParsedProfile parse(const QString &path)
{
    ParsedProfile parsed;
    parsed.parser.reset(DocuParser::forFile(path));
    if (!parsed.parser)
        return parsed;
    QFile file(path);
    const bool ok = parsed.parser->parseFile(&file);
    if (ok && parsed.parser->format() == ProfileFormat) {
        parsed.contents = parsed.parser->contentsList();
        parsed.keywords = parsed.parser->keywordList();
        parsed.properties = static_cast<DocuParser320 *>(parsed.parser.get())->profile()->properties;
    }
    return parsed;
}

// The references of a profile relative to its folder, so that two languages can be compared.
QStringList relativeReferences(const ParsedProfile &parsed, const QString &language)
{
    const QString folder = QStringLiteral("file:") + helpFolder + QLatin1Char('/') + language + QLatin1Char('/');
    QStringList references;
    for (const ContentsEntry &entry : parsed.contents)
        references << QString::number(entry.depth) + QLatin1Char(' ') + QString(entry.reference).remove(folder);
    for (const KeywordEntry &entry : parsed.keywords)
        references << QStringLiteral("k ") + QString(entry.reference).remove(folder);
    return references;
}

} // namespace

class InstalledProfileTest : public QObject
{
    Q_OBJECT

private slots:
    void profileParsesAndNamesOnlyExistingPages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("pt") << QStringLiteral("pt");
        QTest::newRow("en") << QStringLiteral("en");
    }

    void profileParsesAndNamesOnlyExistingPages()
    {
        QFETCH(QString, language);
        const QString path = profilePath(language);
        const ParsedProfile parsed = parse(path);
        QVERIFY2(parsed.parser, qPrintable(path + QStringLiteral(" cannot be opened")));
        QCOMPARE(parsed.parser->format(), ProfileFormat);
        QVERIFY2(parsed.parser->errorProtocol().isEmpty(), qPrintable(parsed.parser->errorProtocol()));

        // The name ends every cache file name: one plain word.
        QVERIFY2(QRegularExpression(QStringLiteral("^[a-z0-9]+$")).match(parsed.properties.value("name")).hasMatch(),
                 qPrintable(parsed.properties.value("name")));
        for (const char *property : {"title", "startpage", "aboutmenutext", "abouturl", "applicationicon"})
            QVERIFY2(!parsed.properties.value(property).isEmpty(), property);

        QStringList errors;
        for (const char *property : {"startpage", "abouturl", "applicationicon"})
            errors << checkReference(parsed.properties.value(property), QStringLiteral("property ") + property);

        // One documentation set whose sections nest: each entry at most one level below the one
        // before it, and more than one level in all.
        QVERIFY(!parsed.contents.isEmpty());
        QCOMPARE(parsed.contents.first().depth, 0);
        int deepest = 0;
        for (int i = 0; i < parsed.contents.size(); ++i) {
            const ContentsEntry &entry = parsed.contents.at(i);
            if (i > 0 && (entry.depth < 1 || entry.depth > parsed.contents.at(i - 1).depth + 1))
                errors << QStringLiteral("section '%1' at depth %2").arg(entry.title).arg(entry.depth);
            if (entry.title.isEmpty())
                errors << QStringLiteral("a section without a title");
            deepest = qMax(deepest, entry.depth);
            errors << checkReference(entry.reference, QStringLiteral("section '%1'").arg(entry.title));
        }
        QVERIFY(deepest >= 2);

        QVERIFY(!parsed.keywords.isEmpty());
        QSet<QString> seen;
        for (const KeywordEntry &entry : parsed.keywords) {
            if (entry.keyword.isEmpty())
                errors << QStringLiteral("an empty keyword");
            if (seen.contains(entry.keyword.toLower()))
                errors << QStringLiteral("keyword '%1' twice").arg(entry.keyword);
            seen.insert(entry.keyword.toLower());
            errors << checkReference(entry.reference, QStringLiteral("keyword '%1'").arg(entry.keyword));
        }
        errors.removeAll(QString());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }

    // The real profile goes into a configuration as the launcher's start would load it.
    void profileLoadsIntoAConfiguration()
    {
        Config *config = Config::loadConfig(profilePath(QStringLiteral("pt")));
        QVERIFY(config);
        QCOMPARE(config->currentProfileName(), QStringLiteral("kalvoro"));
        QCOMPARE(config->windowTitle(), QStringLiteral("Ajuda do Kalvoro"));
        QCOMPARE(config->docTitleList(), QStringList(QStringLiteral("Manual do Kalvoro")));
        QCOMPARE(QUrl(config->startPage()).toLocalFile(),
                 QFileInfo(profilePath(QStringLiteral("pt"))).absolutePath() + QStringLiteral("/index.html"));
        QVERIFY(!config->imageFor(QStringLiteral("Manual do Kalvoro")).isNull());
        delete config;
        Config::current = nullptr;
    }

    // The English profile has the Portuguese one's structure: the same pages, anchors, depths and
    // keyword targets in the same order, under another profile name.
    void languagesShareOneStructure()
    {
        const ParsedProfile pt = parse(profilePath(QStringLiteral("pt")));
        const ParsedProfile en = parse(profilePath(QStringLiteral("en")));
        QVERIFY(pt.parser && en.parser);
        QCOMPARE(relativeReferences(en, QStringLiteral("en")), relativeReferences(pt, QStringLiteral("pt")));
        QVERIFY(pt.properties.value("name") != en.properties.value("name"));
    }

    // Every page: UTF-8 with its charset in the first meta tag, no scripts, no external
    // resources, and every local link and picture present.
    void pagesAreSelfContained_data()
    {
        QTest::addColumn<QString>("page");
        for (const char *language : {"pt", "en"}) {
            const QDir folder(helpFolder + QLatin1Char('/') + QLatin1String(language));
            const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
            QVERIFY(pages.size() >= 10);
            for (const QString &page : pages)
                QTest::newRow(qPrintable(QLatin1String(language) + QLatin1Char('/') + page)) << folder.filePath(page);
        }
    }

    void pagesAreSelfContained()
    {
        QFETCH(QString, page);
        QString error;
        const QString html = readUtf8(page, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const int meta = html.indexOf(QLatin1String("<meta"), 0, Qt::CaseInsensitive);
        QVERIFY(meta >= 0);
        QVERIFY(html.mid(meta, html.indexOf(QLatin1Char('>'), meta) - meta).contains(QLatin1String("charset=utf-8"),
                                                                                       Qt::CaseInsensitive));
        QVERIFY(!html.contains(QLatin1String("<script"), Qt::CaseInsensitive));
        QVERIFY(html.contains(QLatin1String("<title>"), Qt::CaseInsensitive));

        static const QRegularExpression link(QStringLiteral("\\s(href|src)=\"([^\"]*)\""),
                                             QRegularExpression::CaseInsensitiveOption);
        QStringList errors;
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(2);
            if (QRegularExpression(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:")).match(target).hasMatch()) {
                errors << QStringLiteral("links outside the help folder: ") + target;
                continue;
            }
            const int hash = target.indexOf(QLatin1Char('#'));
            const QString file = hash < 0 ? target : target.left(hash);
            const QString path = file.isEmpty() ? page : QFileInfo(page).dir().filePath(file);
            errors << checkTarget(QDir::cleanPath(path), hash < 0 ? QString() : target.mid(hash + 1), page);
        }
        errors.removeAll(QString());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    InstalledProfileTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "InstalledProfileTest.moc"
