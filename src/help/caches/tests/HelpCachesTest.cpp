// The panel's stored formats on real files: the contents cache, the keyword-index cache and the
// bookmarks file, byte for byte, cut short, damaged, too large, in the place of a folder, and
// written while the writer is killed.

#include "BookmarksFile.h"
#include "CacheStream.h"
#include "ContentsCache.h"
#include "KeywordIndexCache.h"
#include "PipeWaits.h"
#include "StripAnchor.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

using namespace assistantLib;

namespace {

// An unreadable or missing file gives an empty array, so comparisons against expected bytes fail
// rather than crash.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces any file at path with exactly these bytes; a short write fails the test.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Builds a Qt 4.3 stream by hand: integers and strings as the caches hold them.
class Bytes
{
public:
    // No setVersion: a qint32 is encoded the same in every stream version, and the default byte
    // order is big-endian, as in the caches.
    Bytes &i32(qint32 value)
    {
        QDataStream s(&data, QIODevice::Append);
        s << value;
        return *this;
    }
    // Each call opens its own stream in Append mode, so successive calls concatenate; a null
    // QString appends FF FF FF FF, an empty one 00 00 00 00.
    Bytes &str(const QString &text)
    {
        QDataStream s(&data, QIODevice::Append);
        s.setVersion(QDataStream::Qt_4_3);
        s << text;
        return *this;
    }
    // For bytes no QDataStream writer would produce, such as an odd string length.
    Bytes &raw(const QByteArray &bytes)
    {
        data += bytes;
        return *this;
    }
    // One contents entry in file order: title, reference, depth.
    Bytes &entry(const QString &title, const QString &ref, qint32 depth) { return str(title).str(ref).i32(depth); }
    QByteArray data;
};

// Depths 0, 1, 2, 1 then 0 keep the depth rule (a set opens at 0, each entry at most one below the
// one before); accented titles test the UTF-16 round trip and one reference is null.
ContentsByFile twoSets()
{
    ContentsByFile contents;
    contents.append({QStringLiteral("/doc/pt.adp"),
                     {{QString::fromUtf8("Manual do Kalvoro"), QStringLiteral("file:/doc/index.html"), 0},
                      {QString::fromUtf8("Introdução"), QStringLiteral("file:/doc/intro.html"), 1},
                      {QString::fromUtf8("Atenção à voz"), QStringLiteral("file:/doc/intro.html#voz"), 2},
                      {QStringLiteral("Opções"), QString(), 1}}});
    contents.append({QStringLiteral("/doc/en.adp"),
                     {{QStringLiteral("Manual"), QStringLiteral("file:/doc/en/index.html"), 0}}});
    return contents;
}

} // namespace

class HelpCachesTest : public QObject
{
    Q_OBJECT

private slots:
    // The temporary folder is created once with the test object, so files named through path()
    // persist from one test function to the next and later tests overwrite them.
    void init() { QVERIFY(dir.isValid()); }

    void contentsGoldenBytes();
    void contentsRoundTrip();
    void contentsCutShort_data();
    void contentsCutShort();
    void contentsDamaged_data();
    void contentsDamaged();
    void contentsStale();

    void keywordGoldenBytes();
    void keywordCutShort_data();
    void keywordCutShort();
    void keywordDamagedOrStale();
    void filesOverTwoGiB();
    void writeInPlaceOfAFolderKeepsTheFolder();

    void bookmarksRoundTripInUtf8();
    void bookmarksOddLinesAndWindowsLineEnds();
    void bookmarksTitleWithLineBreakStaysOneLine();
    void missingFiles();
    void pipesCountAsMissing();

    void writerKilledLeavesACompleteFile_data();
    void writerKilledLeavesACompleteFile();
    void writeIntoMissingFolderFails();
    void leftoversOfKilledWritesAreRemoved();

    void stripAnchorCases_data();
    void stripAnchorCases();

private:
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

// Traced: "a" is 2 bytes (00 61); "é" is one code unit U+00E9 (00 e9); the null reference is
// written as FF FF FF FF; the closing record counts one block.
void HelpCachesTest::contentsGoldenBytes()
{
    ContentsByFile contents;
    contents.append({QStringLiteral("a"), {{QStringLiteral("T"), QStringLiteral("r"), 0},
                                           {QString::fromUtf8("é"), QString(), 1}}});
    QVERIFY(ContentsCache::write(path("contentdb40.x"), 1, contents));
    const QByteArray expected = QByteArray::fromHex(
        "00000001"               // age
        "00000002" "0061"        // file "a"
        "00000002"               // two entries
        "00000002" "0054" "00000002" "0072" "00000000"  // "T", "r", 0
        "00000002" "00e9" "ffffffff" "00000001"         // "é", null, 1
        "ffffffff" "00000001");                         // closing record: one block
    QCOMPARE(readAll(path("contentdb40.x")).toHex(), expected.toHex());
}

void HelpCachesTest::contentsRoundTrip()
{
    // A negative age checks that the signed qint32 survives the round trip.
    QVERIFY(ContentsCache::write(path("c"), -12345, twoSets()));
    ContentsByFile back;
    QCOMPARE(ContentsCache::read(path("c"), -12345, &back), ContentsCache::Read);
    QCOMPARE(back, twoSets());
}

// A file that ends before what it states is damaged, so that the panel builds the contents
// again instead of showing part of them (or none) on every start: also one that ends between
// two blocks, which only its closing record tells from a whole one.
void HelpCachesTest::contentsCutShort_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    // The entry count of each block for a Read row; empty for damaged rows, since a failed read
    // clears the result.
    QTest::addColumn<QList<int>>("entriesPerBlock");
    // Age 7, file "a", and a count announcing three entries.
    const QByteArray head = Bytes().i32(7).str("a").i32(3).data;
    const QByteArray one = Bytes().entry("T", "r", 0).data;
    // Appended as one, two, two, the depths run 0, 1, 1, which the depth rule accepts.
    const QByteArray two = Bytes().entry("U", "s", 1).data;
    const int damaged = int(ContentsCache::Damaged);
    // Two bytes cannot hold the four-byte age.
    QTest::newRow("no age") << QByteArray::fromHex("0000") << damaged << QList<int>();
    const QByteArray closingOne = QByteArray::fromHex("ffffffff00000001");
    const QByteArray closingTwo = QByteArray::fromHex("ffffffff00000002");
    QTest::newRow("age only") << Bytes().i32(7).data << damaged << QList<int>();
    // Zero blocks followed by a closing record counting zero is a whole, empty cache.
    QTest::newRow("age and closing record") << Bytes().i32(7).data + QByteArray::fromHex("ffffffff00000000")
                                            << int(ContentsCache::Read) << QList<int>();
    // A name announcing 4 bytes with only one byte left.
    QTest::newRow("file name cut") << Bytes().i32(7).data + QByteArray::fromHex("0000000400") << damaged << QList<int>();
    QTest::newRow("no count") << Bytes().i32(7).str("a").data << damaged << QList<int>();
    QTest::newRow("two of three entries") << head + one + two << damaged << QList<int>();
    // one.left(5) keeps the title's 4-byte length and 1 of its 2 bytes.
    QTest::newRow("third entry cut") << head + one + two + one.left(5) << damaged << QList<int>();
    // Three whole entries, but the file ends where the closing record should begin.
    QTest::newRow("three entries, no closing record") << head + one + two + two << damaged << QList<int>();
    QTest::newRow("three entries") << head + one + two + two + closingOne << int(ContentsCache::Read) << QList<int>{3};
    // The first 4 bytes still show the marker, so the reader takes it for the closing record and
    // then fails on the count cut to 2 bytes.
    QTest::newRow("closing record cut") << head + one + two + two + closingOne.left(6) << damaged << QList<int>();
    QTest::newRow("closing record counts two") << head + one + two + two + closingTwo << damaged << QList<int>();
    QTest::newRow("bytes after the closing record") << head + one + two + two + closingOne + Bytes().str("b").data
                                                    << damaged << QList<int>();
    // A count far beyond the bytes left: refused at the end of the bytes, nothing reserved.
    QTest::newRow("count beyond the bytes") << Bytes().i32(7).str("a").i32(0x7fffffff).data + one << damaged
                                            << QList<int>();
    QTest::newRow("negative count") << Bytes().i32(7).str("a").i32(-1).data << damaged << QList<int>();
    // The second block announces 1000 entries but holds one.
    QTest::newRow("second block cut") << head + one + two + two + Bytes().str("b").i32(1000).data + one << damaged
                                      << QList<int>();
    // Two whole blocks, 3 and 1 entries, and a closing record counting 2.
    QTest::newRow("two whole blocks") << head + one + two + two + Bytes().str("b").i32(1).data + one + closingTwo
                                      << int(ContentsCache::Read) << QList<int>{3, 1};
    QTest::newRow("two whole blocks, closing record counts one")
        << head + one + two + two + Bytes().str("b").i32(1).data + one + closingOne << damaged << QList<int>();
    // What the program writes, cut as a full disk or a broken copy leaves it.
    QByteArray written;
    {
        QDataStream s(&written, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_3);
        s << qint32(7);
        for (const auto &block : twoSets()) {
            s << block.first;
            writeContentsList(s, block.second);
        }
        CacheStream::writeClosingRecord(s, 2);
    }
    QTest::newRow("written, whole") << written << int(ContentsCache::Read) << QList<int>{4, 1};
    // 8 bytes end after the age and the first name's length: "/doc/pt.adp" announces 22 bytes with
    // none left; 10 keeps one code unit; written.size() - 1 cuts the closing record's count.
    for (int size : {8, 10, written.size() / 2, written.size() - 1})
        QTest::addRow("written, cut to %d bytes", size) << written.left(size) << damaged << QList<int>();
}

void HelpCachesTest::contentsCutShort()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QList<int>, entriesPerBlock);
    writeAll(path("c"), bytes);
    ContentsByFile back;
    QElapsedTimer clock;
    clock.start();
    // Every row's age is 7, so no row comes back Stale.
    QCOMPARE(int(ContentsCache::read(path("c"), 7, &back)), result);
    // A few bytes read in well under a millisecond; only a reader that walks the count written
    // in the file, or reserves for it, takes seconds.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString("reading took %1 ms").arg(clock.elapsed())));
    // For a damaged row the result was cleared, giving an empty list of counts.
    QList<int> counts;
    for (const auto &block : back)
        counts << block.second.count();
    QCOMPARE(counts, entriesPerBlock);
}

void HelpCachesTest::contentsDamaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Bytes copies by value, so each row appends to its own copy of the age and file name.
    const Bytes root = Bytes().i32(7).str("a");
    // 64 is one past ContentsCache::MaxDepth.
    QTest::newRow("depth 64") << Bytes(root).i32(2).entry("T", "r", 0).entry("D", "d", 64).data;
    QTest::newRow("depth -1") << Bytes(root).i32(1).entry("T", "r", -1).data;
    // After depth 0, depth 3 rises by three.
    QTest::newRow("depths 0, 3, 1") << Bytes(root).i32(3).entry("T", "r", 0).entry("U", "u", 3).entry("V", "v", 1).data;
    // From depth 1 to 3 rises by two.
    QTest::newRow("depths 0, 1, 3") << Bytes(root).i32(3).entry("T", "r", 0).entry("U", "u", 1).entry("V", "v", 3).data;
    // The title announces 3 bytes, an odd count that cannot hold whole UTF-16 units.
    QTest::newRow("odd string length") << Bytes(root).i32(1).raw(QByteArray::fromHex("00000003004100")).data;
    // The first block is whole, yet depth 100 in the second rejects the file and nothing of the
    // first is kept.
    QTest::newRow("second block damaged")
        << Bytes(root).i32(1).entry("T", "r", 0).str("b").i32(1).entry("T", "r", 100).data;
}

void HelpCachesTest::contentsDamaged()
{
    QFETCH(QByteArray, bytes);
    writeAll(path("c"), bytes);
    ContentsByFile back;
    QCOMPARE(ContentsCache::read(path("c"), 7, &back), ContentsCache::Damaged);
    // A damaged file leaves nothing in the result, not even blocks read before the damage.
    QVERIFY(back.isEmpty());
}

void HelpCachesTest::contentsStale()
{
    QVERIFY(ContentsCache::write(path("c"), 100, twoSets()));
    ContentsByFile back;
    // Written with age 100, read expecting 101.
    QCOMPARE(ContentsCache::read(path("c"), 101, &back), ContentsCache::Stale);
    QVERIFY(back.isEmpty());
}

void HelpCachesTest::keywordGoldenBytes()
{
    // Given in the order the file keeps them: the writer streams the list as it stands.
    const QList<KeywordLink> records = {{QStringLiteral("Ab"), QStringLiteral("x")},
                                        {QString::fromUtf8("ação"), QStringLiteral("file:/d/a.html#t")}};
    QVERIFY(KeywordIndexCache::write(path("indexdb40.x"), 2, records));
    // "ação" is four code units, 8 bytes (00 61 00 e7 00 e3 00 6f); the 16-character link takes
    // 0x20 bytes.
    const QByteArray expected = QByteArray::fromHex(
        "00000002" "00000002"
        "00000004" "00410062" "00000002" "0078"
        "00000008" "006100e700e3006f"
        "00000020" "00660069006c0065003a002f0064002f0061002e00680074006d006c00230074");
    QCOMPARE(readAll(path("indexdb40.x")).toHex(), expected.toHex());

    QList<KeywordLink> back;
    QCOMPARE(KeywordIndexCache::read(path("indexdb40.x"), 2, &back), KeywordIndexCache::Read);
    QCOMPARE(back.count(), 2);
    QCOMPARE(back.at(1).keyword, QString::fromUtf8("ação"));
    QCOMPARE(back.at(1).link, QStringLiteral("file:/d/a.html#t"));
}

// As for the contents: the records must all be there, or the index is built again.
void HelpCachesTest::keywordCutShort_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("records");
    const QByteArray record = Bytes().str("k").str("l").data;
    const int damaged = int(KeywordIndexCache::Damaged);
    // An empty file is Damaged, not Missing: it exists but holds no age.
    QTest::newRow("empty file") << QByteArray() << damaged << 0;
    QTest::newRow("age only") << Bytes().i32(5).data << damaged << 0;
    // A count of zero with nothing after it is a whole, empty index.
    QTest::newRow("no records") << Bytes().i32(5).i32(0).data << int(KeywordIndexCache::Read) << 0;
    QTest::newRow("two of five") << Bytes().i32(5).i32(5).data + record + record << damaged << 0;
    QTest::newRow("two of two") << Bytes().i32(5).i32(2).data + record + record << int(KeywordIndexCache::Read) << 2;
    // A count damaged to a smaller one leaves records after those it counts.
    QTest::newRow("one of two counted") << Bytes().i32(5).i32(1).data + record + record << damaged << 0;
    // A single byte after two whole records.
    QTest::newRow("a byte after the records") << Bytes().i32(5).i32(2).data + record + record + "x" << damaged << 0;
    // record.left(8) keeps "k" whole (6 bytes) and 2 bytes of the link's length.
    QTest::newRow("link cut") << Bytes().i32(5).i32(5).data + record + record.left(8) << damaged << 0;
    // Count 0x7fffffff with one record: the second keyword read fails at the end of the bytes.
    QTest::newRow("count beyond the bytes") << Bytes().i32(5).i32(0x7fffffff).data + record << damaged << 0;
    QTest::newRow("negative count") << Bytes().i32(5).i32(-2).data << damaged << 0;
    // An even byte count of 0x7ffffffe with only 2 bytes following.
    QTest::newRow("string longer than the file")
        << Bytes().i32(5).i32(2).data + record + QByteArray::fromHex("7ffffffe0041") << damaged << 0;
    // A keyword announcing 1 byte, odd and so malformed.
    QTest::newRow("odd string length") << Bytes().i32(5).i32(2).data + record + QByteArray::fromHex("000000010041")
                                       << damaged << 0;
    QByteArray written;
    {
        QDataStream s(&written, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_4_3);
        s << qint32(5);
        writeKeywordList(s, {{QStringLiteral("Ab"), QStringLiteral("file:/a.html")},
                             {QString::fromUtf8("ação"), QStringLiteral("file:/b.html#t")},
                             {QStringLiteral("zeta"), QStringLiteral("file:/z.html")}});
    }
    QTest::newRow("written, whole") << written << int(KeywordIndexCache::Read) << 3;
    // 8 bytes hold the age and count and no records; 9 and 10 cut the first keyword's length;
    // written.size() - 1 cuts the last link.
    for (int size : {8, 9, 10, written.size() / 2, written.size() - 1})
        QTest::addRow("written, cut to %d bytes", size) << written.left(size) << damaged << 0;
}

void HelpCachesTest::keywordCutShort()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(int, records);
    writeAll(path("k"), bytes);
    QList<KeywordLink> back;
    QElapsedTimer clock;
    clock.start();
    // Every row's age is 5, matching the expected one.
    QCOMPARE(int(KeywordIndexCache::read(path("k"), 5, &back)), result);
    // A few bytes read in well under a millisecond; only a reader that walks the count written
    // in the file, or reserves for it, takes seconds.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString("reading took %1 ms").arg(clock.elapsed())));
    QCOMPARE(back.count(), records);
}

void HelpCachesTest::keywordDamagedOrStale()
{
    QVERIFY(KeywordIndexCache::write(path("k"), 9, {{QStringLiteral("a"), QStringLiteral("b")}}));
    QList<KeywordLink> back;
    QCOMPARE(KeywordIndexCache::read(path("k"), 10, &back), KeywordIndexCache::Stale);
    QVERIFY(back.isEmpty());
    // With checkAge false the age is ignored and the record comes back.
    QCOMPARE(KeywordIndexCache::read(path("k"), 10, &back, false), KeywordIndexCache::Read);
    QCOMPARE(back.count(), 1);
}

// Past what a QByteArray holds (a file damaged on disk): once the end of the program, now each
// file's damaged case, refused before a byte is read (sparse files, so they cost no disk). The
// bookmarks are the user's own: their file is kept, set aside, and the next bookmark starts a
// new one.
void HelpCachesTest::filesOverTwoGiB()
{
    // The three formats are checked on files past two gibibytes, each over its own maxFileBytes
    // cap.
    const QString contents = path("contentdb40.x");
    const QString keywords = path("indexdb40.x");
    const QString bookmarks = path("bookmarks.x");
    for (const QString &file : {contents, keywords, bookmarks})
        QVERIFY(TestFiles::writeSparse(file, TestFiles::overTwoGiB));
    ContentsByFile back;
    // Too large counts as Damaged, not Missing, so the caller builds the cache again.
    QCOMPARE(ContentsCache::read(contents, 0, &back), ContentsCache::Damaged);
    QList<KeywordLink> records;
    QCOMPARE(KeywordIndexCache::read(keywords, 0, &records), KeywordIndexCache::Damaged);
    QList<Bookmark> marks;
    QVERIFY(!BookmarksFile::read(bookmarks, &marks));
    QVERIFY(marks.isEmpty());
    // The oversized bookmarks file has been moved aside rather than read.
    QVERIFY(!QFileInfo::exists(bookmarks));
    // Moved whole: the set-aside file keeps its full size.
    QCOMPARE(QFileInfo(bookmarks + ".damaged").size(), TestFiles::overTwoGiB);
    // With the old file out of the way, writing starts a new one that reads back.
    QVERIFY(BookmarksFile::write(bookmarks, {{QStringLiteral("Nova"), QStringLiteral("file:/n.html")}}));
    QVERIFY(BookmarksFile::read(bookmarks, &marks));
    QCOMPARE(marks.count(), 1);
}

// A folder where a cache belongs would make every write fail, and the keyword index unusable on
// every start: it is kept whole beside the file the writer puts in its place. (A folder in
// place of the bookmarks is the user's to move: the panel says the change cannot be saved.)
void HelpCachesTest::writeInPlaceOfAFolderKeepsTheFolder()
{
    for (const QString &format : QStringList{"contents", "keywords"}) {
        const QString file = path(qPrintable(format));
        // A folder stands at the cache's path, holding one file.
        QVERIFY(QDir().mkpath(file));
        writeAll(file + "/inside", "kept");
        // The write succeeds only if the folder is first moved out of the way.
        const bool written = format == "contents" ? ContentsCache::write(file, 3, twoSets())
                                                  : KeywordIndexCache::write(file, 3, {{"a", "b"}});
        QVERIFY2(written, qPrintable(format));
        QVERIFY(QFileInfo(file).isFile());
        // The folder's content survives intact under the .damaged name.
        QCOMPARE(readAll(file + ".damaged/inside"), QByteArray("kept"));
    }
    // The file written in the folder's place reads back whole.
    ContentsByFile back;
    QCOMPARE(ContentsCache::read(path("contents"), 3, &back), ContentsCache::Read);
    QCOMPARE(back, twoSets());
}

void HelpCachesTest::bookmarksRoundTripInUtf8()
{
    // A null title and two bookmarks sharing one link: duplicates are kept, and a null title is
    // written as an empty line.
    const QList<Bookmark> bookmarks = {{QString::fromUtf8("Introdução à voz"), QStringLiteral("file:///d/intro.html")},
                                       {QString(), QStringLiteral("file:///d/x.html#a")},
                                       {QStringLiteral("Same"), QStringLiteral("file:///d/x.html#a")}};
    QVERIFY(BookmarksFile::write(path("bookmarks.x"), bookmarks));
    // Expected UTF-8 text: a count line, then one title line and one link line per bookmark, each
    // ending with a line feed.
    QCOMPARE(readAll(path("bookmarks.x")),
             QString::fromUtf8("#bookmarks 3\nIntrodução à voz\nfile:///d/intro.html\n\nfile:///d/x.html#a\n"
                               "Same\nfile:///d/x.html#a\n").toUtf8());
    QList<Bookmark> back;
    QVERIFY(BookmarksFile::read(path("bookmarks.x"), &back));
    QCOMPARE(back.count(), 3);
    for (int i = 0; i < 3; ++i) {
        // The null title returns as an empty string; QString comparison treats null and empty as
        // equal.
        QCOMPARE(back.at(i).title, bookmarks.at(i).title);
        QCOMPARE(back.at(i).link, bookmarks.at(i).link);
    }
}

void HelpCachesTest::bookmarksOddLinesAndWindowsLineEnds()
{
    // No count line, so it is read as it stands: CR LF endings, and five lines make three
    // bookmarks.
    writeAll(path("b"), QByteArray("One\r\nfile:/one\r\nTwo\r\nfile:/two\r\nLast"));
    QList<Bookmark> back;
    QVERIFY(BookmarksFile::read(path("b"), &back));
    QCOMPARE(back.count(), 3);
    QCOMPARE(back.at(1).title, QStringLiteral("Two"));
    QCOMPARE(back.at(1).link, QStringLiteral("file:/two"));
    QCOMPARE(back.at(2).title, QStringLiteral("Last"));
    // The fifth line has no partner, so the last bookmark's link is empty.
    QVERIFY(back.at(2).link.isEmpty());
}

void HelpCachesTest::bookmarksTitleWithLineBreakStaysOneLine()
{
    // Traced: "\n", "\r\n" and "\r" are each one run and each becomes one blank, giving "Two lines
    // and more".
    QVERIFY(BookmarksFile::write(path("b"), {{QStringLiteral("Two\nlines\r\nand\rmore"), QStringLiteral("file:/a")},
                                             {QStringLiteral("Next"), QStringLiteral("file:/b")}}));
    QCOMPARE(readAll(path("b")), QByteArray("#bookmarks 2\nTwo lines and more\nfile:/a\nNext\nfile:/b\n"));
    QList<Bookmark> back;
    QVERIFY(BookmarksFile::read(path("b"), &back));
    QCOMPARE(back.count(), 2);
    QCOMPARE(back.at(1).link, QStringLiteral("file:/b"));
}

void HelpCachesTest::missingFiles()
{
    // Outputs are filled beforehand to check that a missing file clears them.
    ContentsByFile contents = twoSets();
    QCOMPARE(ContentsCache::read(path("none"), 0, &contents), ContentsCache::Missing);
    QVERIFY(contents.isEmpty());
    QList<KeywordLink> records = {{QStringLiteral("a"), QStringLiteral("b")}};
    QCOMPARE(KeywordIndexCache::read(path("none"), 0, &records), KeywordIndexCache::Missing);
    QVERIFY(records.isEmpty());
    QList<Bookmark> bookmarks = {{QStringLiteral("a"), QStringLiteral("b")}};
    QVERIFY(!BookmarksFile::read(path("none"), &bookmarks));
    QVERIFY(bookmarks.isEmpty());
}

// A named pipe in a cache's place would block the reader until some writer came.
void HelpCachesTest::pipesCountAsMissing()
{
    const QString fifo = path("pipe");
    // Created with mode 0600; the test fails if the pipe cannot be made.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ContentsByFile contents;
    QList<KeywordLink> records;
    QList<Bookmark> bookmarks;
    // Start at values no read returns (-1 and true), so a read that never ran fails the
    // comparisons below.
    int contentsResult = -1, keywordResult = -1;
    bool bookmarksRead = true;
    QVERIFY(endsWithoutWaitingOnPipe([&] { contentsResult = ContentsCache::read(fifo, 0, &contents); }, fifo));
    QVERIFY(endsWithoutWaitingOnPipe([&] { keywordResult = KeywordIndexCache::read(fifo, 0, &records); }, fifo));
    QVERIFY(endsWithoutWaitingOnPipe([&] { bookmarksRead = BookmarksFile::read(fifo, &bookmarks); }, fifo));
    QCOMPARE(contentsResult, int(ContentsCache::Missing));
    QCOMPARE(keywordResult, int(KeywordIndexCache::Missing));
    QVERIFY(!bookmarksRead);
    // Removed so no later test meets a pipe in the shared folder.
    QFile::remove(fifo);
}

// The writer runs in a process of its own (this executable, see main) that rewrites the file
// again and again until it is killed outright; whatever moment the kill hits, the file must be
// one complete version, readable in full.
void HelpCachesTest::writerKilledLeavesACompleteFile_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("contents") << "contents";
    QTest::newRow("keywords") << "keywords";
    QTest::newRow("bookmarks") << "bookmarks";
}

namespace {

// Each version is several megabytes: a contents entry takes 1004 bytes of title, 28 of reference
// and 4 of depth, 1036 × 4000 = 4,144,000 bytes.
const int bigCount = 4000;

// 500 copies of one letter chosen by seed modulo 26 (0 gives 'a', 27 gives 'b'); every version has
// the same length and count, so only completeness tells them apart.
QString bigText(int seed)
{
    return QString(500, QChar(u'a' + seed % 26));
}

// Any format other than the first two writes bookmarks.
bool writeFormat(const QString &format, const QString &file, int seed)
{
    if (format == QLatin1String("contents")) {
        ContentsList list;
        for (int i = 0; i < bigCount; ++i)
            list.append({bigText(seed), QStringLiteral("file:/p.html"), i == 0 ? 0 : 1});
        // The seed doubles as the age, so each version carries its own.
        return ContentsCache::write(file, seed, {{QStringLiteral("d.adp"), list}});
    }
    if (format == QLatin1String("keywords")) {
        QList<KeywordLink> list;
        for (int i = 0; i < bigCount; ++i)
            list.append({bigText(seed), QStringLiteral("file:/p.html")});
        return KeywordIndexCache::write(file, seed, list);
    }
    QList<Bookmark> list;
    for (int i = 0; i < bigCount; ++i)
        list.append({bigText(seed), QStringLiteral("file:/p.html")});
    return BookmarksFile::write(file, list);
}

// The number of records of a file when it is complete and consistent, else -1.
int completeRecords(const QString &format, const QString &file)
{
    if (format == QLatin1String("contents")) {
        // Whichever version the file holds, it carries its own age first.
        QDataStream ageStream(readAll(file));
        qint32 age = 0;
        ageStream >> age;
        ContentsByFile back;
        if (ContentsCache::read(file, age, &back) != ContentsCache::Read || back.count() != 1)
            return -1;
        return back.first().second.count();
    }
    if (format == QLatin1String("keywords")) {
        QList<KeywordLink> back;
        // checkAge is false because each rewrite carries a different seed as its age.
        return KeywordIndexCache::read(file, 0, &back, false) == KeywordIndexCache::Read ? back.count() : -1;
    }
    QList<Bookmark> back;
    // A damaged bookmarks file still returns true with the bookmarks it held whole, so its count
    // alone shows a cut file.
    if (!BookmarksFile::read(file, &back))
        return -1;
    for (const Bookmark &b : back) {
        if (b.title.length() != 500 || b.link != QLatin1String("file:/p.html"))
            return -1;
    }
    return back.count();
}

} // namespace

void HelpCachesTest::writerKilledLeavesACompleteFile()
{
    QFETCH(QString, format);
    // A folder of its own, apart from the shared dir, so files left by the killed writer stay out
    // of other tests.
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString file = own.filePath(QStringLiteral("target"));
    // Seed 0 gives the first complete version before any writer runs.
    QVERIFY(writeFormat(format, file, 0));
    QCOMPARE(completeRecords(format, file), bigCount);

    // The kill lands at a different moment of the rewrites each round.
    for (int round = 0; round < 6; ++round) {
        QProcess writer;
        // Runs this same executable, whose main handles --write-until-killed.
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--write-until-killed"), format, file});
        QVERIFY(writer.waitForStarted());
        // Waits for the line main prints just before its first rewrite.
        QVERIFY(writer.waitForReadyRead(10000)); // it is about to start rewriting
        // Waits of 3, 14, 25, 36, 47 and 58 ms over the six rounds.
        QThread::msleep(quint64(3 + 11 * round));
        // QProcess::kill ends the process at once, with no chance to finish a write.
        writer.kill();
        QVERIFY(writer.waitForFinished());
        // Whichever version is on disk, it must hold all bigCount records.
        QCOMPARE(completeRecords(format, file), bigCount);
    }
}

void HelpCachesTest::writeIntoMissingFolderFails()
{
    // Neither "missing" nor "sub" exists, so no file can be opened there.
    const QString file = path("missing/sub/file");
    QVERIFY(!ContentsCache::write(file, 1, twoSets()));
    QVERIFY(!KeywordIndexCache::write(file, 1, {{QStringLiteral("a"), QStringLiteral("b")}}));
    QVERIFY(!BookmarksFile::write(file, {{QStringLiteral("a"), QStringLiteral("b")}}));
    // A failed write creates nothing at the path.
    QVERIFY(!QFile::exists(file));
}

// What QSaveFile leaves beside a file when its writer is killed as the new data is put in
// place: a temporary file named as QTemporaryFile names one after the file.
void HelpCachesTest::leftoversOfKilledWritesAreRemoved()
{
    QTemporaryDir own;
    QVERIFY(own.isValid());
    const QString file = own.filePath(QStringLiteral("contentdb40.kalvoro"));
    writeAll(file, "current");
    QStringList leftovers;
    for (int i = 0; i < 3; ++i) {
        // A template without XXXXXX gets a dot and six characters appended by QTemporaryFile, the
        // naming that removeLeftovers matches.
        QTemporaryFile leftover(file);
        leftover.setAutoRemove(false);
        QVERIFY(leftover.open());
        leftovers << leftover.fileName();
    }
    // None match the anchored pattern: seven letters (.damaged, .abcdefg), a digit (.abc12f),
    // another file's name before the ending, or another cache of the same profile.
    const QStringList others = {file + ".damaged", file + ".abcdefg", file + ".abc12f",
                                own.filePath(QStringLiteral("contentdb40.other.abcdef")),
                                own.filePath(QStringLiteral("indexdb40.kalvoro"))};
    for (const QString &other : others)
        writeAll(other, "kept");
    CacheStream::removeLeftovers(file);
    for (const QString &leftover : leftovers)
        QVERIFY2(!QFileInfo::exists(leftover), qPrintable(leftover));
    // The file itself is never touched, only names that extend it.
    QCOMPARE(readAll(file), QByteArray("current"));
    for (const QString &other : others)
        QVERIFY2(QFileInfo::exists(other), qPrintable(other));
}

void HelpCachesTest::stripAnchorCases_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("page");
    // The rows expect an anchor removed only when it follows the last '/': here '#' comes before
    // it, so nothing changes.
    QTest::newRow("anchor in a directory name") << "a/b#c/d" << "a/b#c/d";
    // Without any '/' the link is left as it is.
    QTest::newRow("no separator") << "doc.html#top" << "doc.html#top";
    QTest::newRow("page anchor") << "x/doc.html#top" << "x/doc.html";
    // Only the text after the last '#' is removed.
    QTest::newRow("file URL") << "file:/d/p.html#a#b" << "file:/d/p.html#a";
    QTest::newRow("no anchor") << "file:/d/p.html" << "file:/d/p.html";
    QTest::newRow("empty") << "" << "";
}

void HelpCachesTest::stripAnchorCases()
{
    QFETCH(QString, link);
    QFETCH(QString, page);
    QCOMPARE(stripAnchor(link), page);
}

// A main of its own so that this executable can also serve as the writer process killed by
// writerKilledLeavesACompleteFile.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exactly three arguments after the program name select the writer mode.
    if (argc == 4 && std::strcmp(argv[1], "--write-until-killed") == 0) {
        const QString format = QString::fromLocal8Bit(argv[2]);
        const QString file = QString::fromLocal8Bit(argv[3]);
        // Printed and flushed before the first write, so the test's waitForReadyRead returns only
        // once the rewrites are about to begin.
        std::fputs("writing\n", stdout);
        std::fflush(stdout);
        // The loop has no exit and ignores each write's result: the process ends only when killed.
        for (int seed = 1;; ++seed)
            writeFormat(format, file, seed);
    }
    // Otherwise the command line goes to QTest, which runs the test functions.
    HelpCachesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HelpCachesTest.moc"
