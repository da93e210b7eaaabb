// Help profiles: documentation sets keyed by title, stored paths, the built-in profile.

#include "HelpProfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using assistantLib::HelpProfile;

// Exercises HelpProfile's per-title bookkeeping of documentation files, the $DOCPATH$ stored form
// of paths, and the fixed contents that createBuiltIn fills in.
class HelpProfileTest : public QObject
{
    Q_OBJECT

private slots:
    void oneFileUnderTwoTitles();
    void removingAFileRemovesEveryTitleOfIt();
    void relativeFilesAreMadeAbsolute();
    void storedPaths_data();
    void storedPaths();
    void storedPathRoundTrip();
    void builtInProfile();
    void builtInPathsAreCleaned_data();
    void builtInPathsAreCleaned();
};

void HelpProfileTest::oneFileUnderTwoTitles()
{
    HelpProfile profile;
    profile.addDocFile(QStringLiteral("/doc/a.dcf"), QStringLiteral("First"));
    profile.addDocFile(QStringLiteral("/doc/a.dcf"), QStringLiteral("Second"));
    profile.addDocFile(QStringLiteral("/doc/b.dcf"), QStringLiteral("Second"));

    // Adding /doc/a.dcf a second time under another title leaves one entry in docFiles, which
    // keeps files in the order they were first added.
    QCOMPARE(profile.docFiles, QStringList({"/doc/a.dcf", "/doc/b.dcf"}));
    // One title, one entry: the later file wins; the file list keeps both.
    QCOMPARE(profile.titleToFile.value("First"), QString("/doc/a.dcf"));
    QCOMPARE(profile.titleToFile.value("Second"), QString("/doc/b.dcf"));
    QCOMPARE(profile.titleToFile.size(), 2);
    // A profile made with the default constructor already counts as the built-in kind and has no
    // parser.
    QCOMPARE(profile.kind, int(HelpProfile::BuiltInProfile));
    QVERIFY(!profile.parser);
}

void HelpProfileTest::removingAFileRemovesEveryTitleOfIt()
{
    HelpProfile profile;
    for (const QString &title : {QStringLiteral("One"), QStringLiteral("Two")}) {
        profile.addDocFile(QStringLiteral("/doc/shared.dcf"), title);
        profile.addDocIcon(title, title + ".png");
        profile.addDocIndexPage(title, "/doc/" + title + ".html");
        profile.addDocImageDir(title, QStringLiteral("img/"));
    }
    profile.addDocFile(QStringLiteral("/doc/other.dcf"), QStringLiteral("Three"));
    profile.addDocIndexPage(QStringLiteral("Three"), QStringLiteral("/doc/three.html"));

    // shared.dcf was added under both "One" and "Two", so removing it must drop both titles from
    // titleToFile, docIcons, imageDirs and indexPages, while "Three", held by another file, keeps
    // its entries.
    profile.removeDocFile(QStringLiteral("/doc/shared.dcf"));

    QCOMPARE(profile.docFiles, QStringList({"/doc/other.dcf"}));
    QCOMPARE(profile.titleToFile.keys(), QStringList({"Three"}));
    // Only "One" and "Two" had icons and image directories, so both maps end up empty rather than
    // keeping a "Three" entry.
    QVERIFY(profile.docIcons.isEmpty());
    QVERIFY(profile.imageDirs.isEmpty());
    QCOMPARE(profile.indexPages.keys(), QStringList({"Three"}));

    // A file the profile does not hold changes nothing.
    profile.removeDocFile(QStringLiteral("/doc/none.dcf"));
    QCOMPARE(profile.docFiles.size(), 1);
}

void HelpProfileTest::relativeFilesAreMadeAbsolute()
{
    QTemporaryDir dir;
    // The temporary directory becomes the current directory, so the absolute path that addDocFile
    // should produce for "sub/x.dcf" is known ahead of time.
    QVERIFY(QDir::setCurrent(dir.path()));
    HelpProfile profile;
    profile.addDocFile(QStringLiteral("sub/x.dcf"), QStringLiteral("X"));
    QCOMPARE(profile.docFiles, QStringList(QDir(dir.path()).absoluteFilePath("sub/x.dcf")));
}

void HelpProfileTest::storedPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stored");
    const QString doc = HelpProfile::documentationPath();
    QTest::newRow("documentation path") << doc + "/html/index.html" << "$DOCPATH$/html/index.html";
    // The prefix match is case-sensitive: the upper-cased documentation path is not recognised and
    // the path is stored unchanged.
    QTest::newRow("other letter case stays") << doc.toUpper() + "/html/index.html" << doc.toUpper() + "/html/index.html";
    QTest::newRow("elsewhere stays") << "/opt/help/index.html" << "/opt/help/index.html";
    QTest::newRow("empty") << "" << "";
}

void HelpProfileTest::storedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, stored);
    // Every row assumes a non-empty documentation path, so an empty one fails here instead of
    // giving a misleading comparison.
    QVERIFY(!HelpProfile::documentationPath().isEmpty());
    QCOMPARE(HelpProfile::toStoredPath(path), stored);
}

void HelpProfileTest::storedPathRoundTrip()
{
    const QString doc = HelpProfile::documentationPath();
    QCOMPARE(HelpProfile::fromStoredPath("$DOCPATH$/html/a.dcf"), doc + "/html/a.dcf");
    // Expanding "$DOCPATH$/html/a.dcf" and storing it again gives back the same text, so a stored
    // path survives a load and save cycle.
    QCOMPARE(HelpProfile::toStoredPath(HelpProfile::fromStoredPath("$DOCPATH$/html/a.dcf")), QString("$DOCPATH$/html/a.dcf"));
    // Only at the start, and only in its own letter case.
    QCOMPARE(HelpProfile::fromStoredPath("/x/$DOCPATH$/a"), QString("/x/$DOCPATH$/a"));
    QCOMPARE(HelpProfile::fromStoredPath("$docpath$/a"), QString("$docpath$/a"));
}

void HelpProfileTest::builtInProfile()
{
    // createBuiltIn returns a profile the caller owns, and QScopedPointer deletes it. With "/docs"
    // the basepath is "/docs/html/", and startpage and every file path are built on that base.
    QScopedPointer<HelpProfile> profile(HelpProfile::createBuiltIn(QStringLiteral("/docs")));
    QCOMPARE(profile->kind, int(HelpProfile::BuiltInProfile));
    QVERIFY(!profile->parser);
    QCOMPARE(profile->properties.value("name"), QString("default"));
    QCOMPARE(profile->properties.value("applicationicon"), QString("assistant.png"));
    QCOMPARE(profile->properties.value("aboutmenutext"), QString("About Qt"));
    QCOMPARE(profile->properties.value("abouturl"), QString("about_qt"));
    QCOMPARE(profile->properties.value("basepath"), QString("/docs/html/"));
    QCOMPARE(profile->properties.value("startpage"), QString("/docs/html/index.html"));

    // Files in the order added; maps sorted by title.
    QCOMPARE(profile->docFiles, QStringList({"/docs/html/toolkit.dcf", "/docs/html/formeditor.dcf",
                                             "/docs/html/assistant.dcf", "/docs/html/translator.dcf",
                                             "/docs/html/buildtool.dcf"}));
    // titleToFile iterates in sorted key order, so "Za Zuverodez Manual" comes last even though
    // its assistant.dcf was the third file added.
    QCOMPARE(profile->titleToFile.keys(),
             QStringList({"Build Tool Manual", "Form Editor Manual", "Toolkit Reference Documentation",
                          "Translation Editor Manual", "Za Zuverodez Manual"}));
    QCOMPARE(profile->indexPages.value("Za Zuverodez Manual"), QString("/docs/html/assistant-manual.html"));
    QCOMPARE(profile->indexPages.value("Toolkit Reference Documentation"), QString("/docs/html/index.html"));
    QCOMPARE(profile->docIcons.value("Form Editor Manual"), QString("formeditor.png"));
    // Unlike imageDirs, which has an entry for each of the five titles, docIcons has no entry for
    // the build tool manual.
    QVERIFY(!profile->docIcons.contains("Build Tool Manual"));
    QCOMPARE(profile->imageDirs.size(), 5);
    QCOMPARE(profile->imageDirs.value("Build Tool Manual"), QString("../../gif/"));

    // An empty path stands for the toolkit's own documentation.
    QScopedPointer<HelpProfile> own(HelpProfile::createBuiltIn());
    // With no argument, the base is the cleaned documentationPath(), so the start page is that
    // path plus "/html/index.html".
    QCOMPARE(own->properties.value("startpage"), QDir::cleanPath(HelpProfile::documentationPath()) + "/html/index.html");
}

void HelpProfileTest::builtInPathsAreCleaned_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("base");
    // Each row shows one kind of cleaning: "\\" becomes "/", "./" and "x/../" disappear, and a
    // trailing slash is dropped before "/html/" is appended, so "/opt/doc/" gives "/opt/doc/html/"
    // and not a double slash.
    QTest::newRow("backslashes") << "/opt\\qt\\doc" << "/opt/qt/doc/html/";
    QTest::newRow("dots") << "/opt/./qt/x/../doc/" << "/opt/qt/doc/html/";
    QTest::newRow("trailing slash") << "/opt/doc/" << "/opt/doc/html/";
}

void HelpProfileTest::builtInPathsAreCleaned()
{
    QFETCH(QString, given);
    QFETCH(QString, base);
    QScopedPointer<HelpProfile> profile(HelpProfile::createBuiltIn(given));
    QCOMPARE(profile->properties.value("basepath"), base);
    // The first doc file is built on the same cleaned base as basepath, so the cleaning reaches
    // the file paths too.
    QCOMPARE(profile->docFiles.first(), base + "toolkit.dcf");
}

QTEST_GUILESS_MAIN(HelpProfileTest)
#include "HelpProfileTest.moc"
