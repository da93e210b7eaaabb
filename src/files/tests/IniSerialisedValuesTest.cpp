// The search for serialised values, held against Qt's own reading of the same files: whatever
// Qt reads as an object must be found, and what Qt reads as text must not be.
//
// The last test builds INI texts at random from the pieces Qt's reader treats specially, and
// hands every file the guard lets by to Qt (in a process of its own with a small bound on its
// memory). Its normal run is short and always the same; a longer one, with another seed:
//   KALVORO_INI_CASES=200000 KALVORO_INI_SEED=$RANDOM build/src/files/tests/files_test
//       --gtest_filter='*MemoryBound*'

#include "IniSerialisedValues.h"
#include "ObjectsReadFromBytes.h"
#include "StoredFonts.h"
#include "TestFiles.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using IniSerialisedValues::Codec;

// Whether Qt turned the value, or an element of it, into an object read from bytes.
bool readAsObject(const QVariant &value)
{
    if (value.userType() == QMetaType::QVariantList) {
        for (const QVariant &element : value.toList()) {
            if (readAsObject(element))
                return true;
        }
        return false;
    }
    return value.isValid() && value.userType() != QMetaType::QString;
}

int objectsQtReads(const QString &path, Codec codec)
{
    QSettings settings(path, QSettings::IniFormat);
    if (codec == Codec::Utf8)
        settings.setIniCodec("UTF-8");
    return objectsInEveryKey(settings);
}

// Bytes as a C string literal would spell them, for messages.
std::string shown(const QByteArray &bytes)
{
    std::string text;
    for (const char c : bytes) {
        if (c == '\\' || c == '"') {
            text += '\\';
            text += c;
        } else if (c >= 0x20 && c < 0x7f) {
            text += c;
        } else {
            static const char digits[] = "0123456789abcdef";
            text += "\\x";
            text += digits[uchar(c) >> 4];
            text += digits[uchar(c) & 15];
        }
    }
    return text;
}

class IniSerialisedValuesTest : public ::testing::Test
{
protected:
    // A file of its own for each text: QSettings takes a file of the same size and time for the
    // one it read before.
    QString newPath() { return dir.filePath(QStringLiteral("%1.ini").arg(files++)); }
    QTemporaryDir dir;
    int files = 0;
};

} // namespace

// An empty string list (type 11, not null, no element): harmless to let Qt read.
const QByteArray emptyList = "\\0\\0\\0\\v\\0\\0\\0\\0\\0)";

TEST_F(IniSerialisedValuesTest, FindsEveryValueQtReadsAsAnObject)
{
    const QByteArray spellings[] = {
        "@Variant(" + emptyList,
        "  @Variant(" + emptyList,
        "\t@Variant(" + emptyList,
        "\"@Variant(" + emptyList + "\"",
        "\"\"@Variant(" + emptyList,
        "@Var\"\"iant(" + emptyList,
        "@Variant(\\0\\0\\0\\v\\0\\0\\0\\0\\0\"\")",
        "\\x40Variant(" + emptyList,
        "\\x10040Variant(" + emptyList,     // hex escapes keep 16 bits
        "\\0100Variant(" + emptyList,
        "@\\x56\\x61riant(" + emptyList,    // escaped letters of the tag
        "@Varia\\x6Et(" + emptyList,         // hex digits in upper case
        "@\\x56\\x61\\x72\\x69\\x61\\x6E\\x74(" + emptyList,
        "@Variant(\\0\\0\\0\\x0B\\0\\0\\0\\0\\0)",
        "@Variant(\\x0\\x0\\x0\\xB\\0\\0\\0\\0\\0)",
        "@\\qVariant(" + emptyList,         // an unknown escape stands for nothing
        "\\ @Variant(" + emptyList,
        "@\\xVariant(" + emptyList,         // so does a bare \x
        "@Vari\\\nant(" + emptyList,        // continued lines
        "@Vari\\\r\nant(" + emptyList,
        "@Vari\\\rant(" + emptyList,
        "@Vari\\\n\rant(" + emptyList,
        "@\\\nVariant(" + emptyList,
        "x, @Variant(" + emptyList,
        "x,@Variant(" + emptyList + ", y",
        "\"a;b\", @Variant(" + emptyList,
        "@Variant(" + emptyList + " ; a comment",
        "@Variant(" + emptyList + ",",
        "@Variant(" + emptyList + "  ",
        "@Variant(" + emptyList + "\\q  ",
        "@Variant(\\0\\0\\0\\x1000b\\0\\0\\0\\0\\0)",
        "@Variant(\\000\\0\\0\\v\\0\\0\\0\\0\\0)",
        "@Variant(\\x0000\\0\\0\\v\\0\\0\\0\\0\\0)",
        "@Variant(\\0\\0\\0\\x\\v\\0\\0\\0\\0\\0)",
        "@Variant(\\q\\0\\0\\0\\v\\0\\0\\0\\0\\0)",
    };
    for (const QByteArray &spelling : spellings) {
        for (const QByteArray &separator : {QByteArray("="), QByteArray(" = "), QByteArray("\t=")}) {
            const QString file = newPath();
            ASSERT_TRUE(TestFiles::writeAll(file, "[g]\nother=1\nk" + separator + spelling + "\nlast=2\n"));
            const QVariant read = QSettings(file, QSettings::IniFormat).value(QStringLiteral("g/k"));
            ASSERT_TRUE(readAsObject(read)) << spelling.constData() << " is no longer read as an object by Qt";
            const QList<IniSerialisedValues::Value> found = IniSerialisedValues::find(TestFiles::readAll(file));
            ASSERT_EQ(found.size(), 1) << spelling.constData();
            EXPECT_EQ(found.first().tag, IniSerialisedValues::Tag::Variant) << spelling.constData();
            EXPECT_EQ(found.first().leadingWord, qint64(QMetaType::QStringList)) << spelling.constData();
        }
    }
}

// Every line end and every byte-order mark, in the places where Qt's reader treats them apart,
// with the number of objects Qt reads from the file: the guard must find just as many.
TEST_F(IniSerialisedValuesTest, ReadsLineEndsAndByteOrderMarksAsQtDoes)
{
    const QByteArray bom = "\xef\xbb\xbf";
    const QByteArray number = "\\0\\0\\0\\x2\\0\\0\\0\\x2a)"; // an int, 42
    const QByteArray value = "@Variant(" + number;
    struct Case
    {
        const char *what;
        QByteArray text;
        Codec codec;
        int objects;
    };
    const Case cases[] = {
        {"lines ended by LF", "[g]\nk=" + value + "\nj=" + value + "\n", Codec::Latin1, 2},
        {"lines ended by CR", "[g]\rk=" + value + "\rj=" + value + "\r", Codec::Latin1, 2},
        {"lines ended by CR LF", "[g]\r\nk=" + value + "\r\nj=" + value + "\r\n", Codec::Latin1, 2},
        {"lines ended by LF CR", "[g]\n\rk=" + value + "\n\rj=" + value + "\n\r", Codec::Latin1, 2},
        {"a line joined by LF CR", "[g]\nk=@Vari\\\n\rant(" + number + "\n", Codec::Latin1, 1},
        {"a line joined by CR, then ended by CR", "[g]\nk=@Vari\\\r\rant(" + number + "\n", Codec::Latin1, 0},
        {"a line joined by LF, then ended by LF", "[g]\nk=@Vari\\\n\nant(" + number + "\n", Codec::Latin1, 0},
        {"a line joined after the tag", "[g]\nk=@Variant(\\\n\r" + number + "\n", Codec::Latin1, 1},
        {"a joined line that begins the value", "[g]\nk=\\\r\n@Variant(" + number + "\n", Codec::Latin1, 1},
        {"a line end inside quotes", "[g]\nk=\"x\nj=" + value + "\"\n", Codec::Latin1, 0},
        {"a line end inside quotes of the key", "[g]\n\"k\nj=" + value + "\n", Codec::Latin1, 0},
        {"a comment line", "[g]\n; k=" + value + "\n", Codec::Latin1, 0},
        {"a comment after a value", "[g]\nk=1 ; j=" + value + "\n", Codec::Latin1, 0},
        {"a group line", "[g=" + value + "]\n", Codec::Latin1, 0},
        {"a line without =", "[g]\nx, " + value + "\n", Codec::Latin1, 0},
        {"a form feed is no blank", "[g]\n\f[k=" + value + "\n", Codec::Latin1, 1},
        {"quoted blanks after the value", "[g]\nk=" + value + "\"  \"\n", Codec::Latin1, 0},
        {"an escaped tab after the value", "[g]\nk=" + value + "\\t\n", Codec::Latin1, 0},
        {"an escape cut short by the end of the file", "[g]\nk=" + value + "\\", Codec::Latin1, 1},
        {"no closing parenthesis", "[g]\nk=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x2a\n", Codec::Latin1, 0},
        {"a mark at the start of the file", bom + "[g]\nk=" + value + "\n", Codec::Latin1, 1},
        {"a mark at the start of a file of general keys", bom + "k=" + value + "\n", Codec::Latin1, 1},
        {"a mark before the value, read as Latin-1", "[g]\nk=" + bom + value + "\n", Codec::Latin1, 0},
        {"a mark before the value, read as UTF-8", "[g]\nk=" + bom + value + "\n", Codec::Utf8, 1},
        {"a mark before the value, in a file that begins with one", bom + "[g]\nk=" + bom + value + "\n",
         Codec::Latin1, 1},
        {"two marks before the value", "[g]\nk=" + bom + bom + value + "\n", Codec::Utf8, 0},
        {"a mark after blanks", "[g]\nk= \t" + bom + value + "\n", Codec::Utf8, 1},
        {"a mark after quotes", "[g]\nk=\"\"" + bom + value + "\n", Codec::Utf8, 1},
        {"a mark after an escape", "[g]\nk=\\q" + bom + value + "\n", Codec::Utf8, 1},
        {"a mark inside the tag", "[g]\nk=@Var" + bom + "iant(" + number + "\n", Codec::Utf8, 0},
        {"a mark after an escape inside the tag", "[g]\nk=@Var\\q" + bom + "iant(" + number + "\n", Codec::Utf8, 1},
        {"a mark before a list element", "[g]\nk=a," + bom + value + "\n", Codec::Utf8, 1},
        {"a mark before a quoted list element", "[g]\nk=\"a," + bom + value + "\"\n", Codec::Utf8, 0},
        {"a mark in the payload", "[g]\nk=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x2a" + bom + ")\n", Codec::Utf8, 1},
    };
    for (const Case &c : cases) {
        const QString file = newPath();
        ASSERT_TRUE(TestFiles::writeAll(file, c.text));
        ASSERT_EQ(objectsQtReads(file, c.codec), c.objects) << c.what << ": Qt reads this file otherwise now";
        EXPECT_EQ(IniSerialisedValues::find(c.text, c.codec).size(), c.objects) << c.what;
    }
}

TEST_F(IniSerialisedValuesTest, TheValuesThatEndAProgram)
{
    struct Case
    {
        const char *line;
        IniSerialisedValues::Tag tag;
        qint64 leadingWord;
    };
    const Case cases[] = {
        {"Key=@Variant(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)", IniSerialisedValues::Tag::Variant, 9},
        {"Key=@Variant(\\0\\0\\0\\v\\0\\x7f\\xff\\xff\\xff)", IniSerialisedValues::Tag::Variant, 11},
        {"Key=@DateTime(\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)", IniSerialisedValues::Tag::DateTime, 9},
        {"Key=@Variant(\\x100)", IniSerialisedValues::Tag::Variant, -1},   // not a byte, and short
        {"Key=@Variant(\\0\\0\\0\\x2040)", IniSerialisedValues::Tag::Variant, -1},
        // Hex digits in upper case, in the tag, the type word and the counts.
        {"Key=@Varia\\x6Et(\\0\\0\\0\\t\\x7F\\xFF\\xFF\\xFF)", IniSerialisedValues::Tag::Variant, 9},
        {"Key=@DateTi\\x6D\\x65(\\0\\0\\0\\t\\x7F\\xFF\\xFF\\xFF)", IniSerialisedValues::Tag::DateTime, 9},
        {"Key=@Variant(\\0\\0\\0\\x0B\\0\\x7F\\xFF\\xFF\\xFF)", IniSerialisedValues::Tag::Variant, 11},
        {"Key=@Variant(\\0\\0\\0\\x0C\\x7F\\xFF\\xFF\\xFF)", IniSerialisedValues::Tag::Variant, 12},
        {"Key=@Variant(\\0\\0\\0\\x7F\\x7F\\xFF\\xFF\\xFF)", IniSerialisedValues::Tag::Variant, 127},
        {"Key=@Variant(\\xFFFF\\0\\0\\x40)", IniSerialisedValues::Tag::Variant, -1},
    };
    for (const Case &c : cases) {
        const QList<IniSerialisedValues::Value> found = IniSerialisedValues::find(QByteArray("[4.3]\n") + c.line + "\n");
        ASSERT_EQ(found.size(), 1) << c.line;
        EXPECT_EQ(found.first().tag, c.tag) << c.line;
        EXPECT_EQ(found.first().leadingWord, c.leadingWord) << c.line;
    }
}

// What the guard lets Qt read: a value of a fixed size, or none at all, as Qt reads it.
TEST_F(IniSerialisedValuesTest, HarmlessValuesAreNumbersOrNothing)
{
    struct Case
    {
        const char *value;
        bool harmless;
        int qtType; // what Qt reads it into; QMetaType::UnknownType for nothing
    };
    const Case cases[] = {
        {"@Variant(\\0\\0\\0\\x1\\x1)", true, QMetaType::Bool},
        {"@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)", true, QMetaType::Int},
        {"@Variant(\\0\\0\\0\\x5\\0\\0\\0\\0\\0\\0\\0\\x5)", true, QMetaType::ULongLong},
        {"@Variant(\\0\\0\\0\\x7\\0\\x41)", true, QMetaType::QChar},
        {"@Variant(my mic)", true, QMetaType::UnknownType},
        {"\"@Variant(my mic)\"", true, QMetaType::UnknownType},
        {"@DateTime(late evening)", true, QMetaType::UnknownType},
        {"@Variant(\\x1\\0\\0\\x61\\0\\0\\0\\t\\x7f\\xff\\xff\\xff)", true, QMetaType::UnknownType},
        {"@Variant(\\0\\xff\\xff\\xff\\0\\0\\0\\0)", false, -1},
        {"@Variant(\\0\\0\\0\\0\\0\\0\\0\\0)", false, -1},
        {"@Variant(\\0\\0\\0\\b\\0\\0\\0\\0)", false, -1},        // a map
        {"@Variant(\\0\\0\\0\\n\\0\\0\\0\\0)", false, -1},        // a string
        {"@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\0\\x1\\0)", false, -1}, // a user type by name
        {"@Variant(\\x100\\0\\0\\x2\\0\\0\\0\\x5)", false, -1},    // a character that is no byte
        {"@Variant(ab)", false, -1},
    };
    for (const Case &c : cases) {
        const QByteArray text = QByteArray("[g]\nk=") + c.value + "\n";
        const QList<IniSerialisedValues::Value> found = IniSerialisedValues::find(text);
        ASSERT_EQ(found.size(), 1) << c.value;
        EXPECT_EQ(IniSerialisedValues::isHarmless(found.first()), c.harmless) << c.value;
        if (c.qtType >= 0) {
            const QString file = newPath();
            ASSERT_TRUE(TestFiles::writeAll(file, text));
            EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(QStringLiteral("g/k")).userType(), c.qtType)
                << c.value << ": Qt reads it otherwise now";
        }
    }
}

TEST_F(IniSerialisedValuesTest, TextQtWritesIsNotMistakenForAnObject)
{
    const QString texts[] = {QStringLiteral("@Variant(\\0\\0\\0\\t)"), QStringLiteral("@DateTime(1)"),
                             QStringLiteral("Phones @DateTime(1)"), QStringLiteral("x@Variant(y)"),
                             QStringLiteral("@@Variant(z)"), QStringLiteral("a,@Variant(b)"),
                             QStringLiteral("a=@Variant(b)")};
    for (const Codec codec : {Codec::Latin1, Codec::Utf8}) {
        const QString path = newPath();
        {
            QSettings settings(path, QSettings::IniFormat);
            if (codec == Codec::Utf8)
                settings.setIniCodec("UTF-8");
            int n = 0;
            for (const QString &text : texts)
                settings.setValue(QStringLiteral("g/t%1").arg(n++), text);
            settings.setValue(QStringLiteral("g/list"), QStringList(std::begin(texts), std::end(texts)));
        }
        const QByteArray file = TestFiles::readAll(path);
        EXPECT_TRUE(IniSerialisedValues::find(file, codec).isEmpty()) << shown(file);
    }
}

namespace {

// INI texts made at random of the pieces Qt's reader treats specially: serialised values whose
// counts Qt would believe, fonts, and the text around them, with line ends, joined lines,
// quotes, escapes, byte-order marks and stray bytes put in where they matter most (at the start
// of a value, inside its tag, right after it) and anywhere.
class RandomIni
{
public:
    explicit RandomIni(unsigned seed) : random(seed) {}

    QByteArray next()
    {
        text.clear();
        hot.clear();
        if (below(4) == 0)
            text += "\xef\xbb\xbf";
        const int lines = 1 + below(4);
        for (int l = 0; l < lines; ++l) {
            if (below(3) == 0)
                text += pick(groups);
            text += "k" + QByteArray::number(l) + pick(separators);
            const int elements = 1 + below(3);
            for (int e = 0; e < elements; ++e) {
                if (e > 0)
                    text += pick(listSeparators);
                element();
            }
            text += pick(lineEnds);
        }
        spoil();
        return text;
    }

private:
    int below(int n) { return int(random() % unsigned(n)); }
    template <class T, size_t N>
    const T &pick(const T (&choices)[N])
    {
        return choices[below(int(N))];
    }

    void element()
    {
        hot.push_back(text.size());
        if (below(4) == 0) {
            text += pick(plainTexts);
            return;
        }
        const QByteArray tag = pick(tags);
        const int tagStart = text.size();
        text += tag;
        hot.push_back(tagStart + 1 + below(tag.size() - 1));
        hot.push_back(text.size());
        const std::vector<QByteArray> &all = payloads();
        text += spelled(all[size_t(below(int(all.size())))]);
        if (below(8) != 0)
            text += ")";
        if (below(4) == 0)
            text += pick(afterValues);
    }

    // The bytes as escapes and plain characters, in the ways Qt reads them back as those bytes.
    QByteArray spelled(const QByteArray &bytes)
    {
        QByteArray out;
        bool afterNumber = false;
        for (const char c : bytes) {
            const bool plain = (c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z') || (!afterNumber && c >= '0' && c <= '9');
            if (plain && below(2) == 0) {
                out += c;
                afterNumber = false;
                continue;
            }
            if (c == 0 && below(2) == 0)
                out += below(2) == 0 ? "\\0" : "\\000";
            else
                out += "\\x" + QByteArray::number(uchar(c), 16);
            afterNumber = true;
        }
        return out;
    }

    static QByteArray bytes(std::initializer_list<int> values)
    {
        QByteArray out;
        for (const int v : values)
            out += char(v);
        return out;
    }

    static const std::vector<QByteArray> &payloads()
    {
        static const std::vector<QByteArray> all = [] {
            const QByteArray font = storedFontStream(QStringLiteral("DejaVu Sans"), 10);
            return std::vector<QByteArray>{
                bytes({0, 0, 0, 9, 0x7f, 0xff, 0xff, 0xff}),       // a list of two billion elements
                bytes({0, 0, 0, 11, 0x7f, 0xff, 0xff, 0xff}),      // a string list as long
                bytes({0, 0, 0, 9, 0, 0x7f, 0xff, 0xff, 0xff}),    // a long list after the null flag of a date's stream
                bytes({0, 0, 0, 8, 0x7f, 0xff, 0xff, 0xff}),       // a map
                bytes({0, 0, 0, 12, 0x7f, 0xff, 0xff, 0xff}),      // a byte array
                bytes({0, 0, 0, 127, 0x7f, 0xff, 0xff, 0xff}),     // a user type with a long name
                bytes({0, 0, 0, 2, 0, 0, 0, 42}),                  // a number
                bytes({0, 0, 0, 1, 1}),                            // a boolean
                bytes({0, 0, 0, 6, 0x40, 0x45, 0, 0, 0, 0, 0, 0}), // a double
                QByteArray("my mic"),                              // a note: no type of that number
                bytes({1, 0, 0, 0x61, 0, 0, 0, 9, 0x7f, 0xff, 0xff, 0xff}), // just past every type
                bytes({0, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff}),      // just below: refused
                bytes({0, 0, 0, 11, 0, 0, 0, 0}),                  // an empty string list
                bytes({0, 0, 0, 64, 0x7f, 0xff, 0xff, 0xfe}),      // a font whose family is said to be long
                font,
                font,
            };
        }();
        return all;
    }

    // Put in at random places, most of them where a value begins or its tag stands.
    void spoil()
    {
        std::vector<int> at;
        const int n = below(4);
        for (int k = 0; k < n; ++k)
            at.push_back(below(3) != 0 && !hot.empty() ? hot[size_t(below(int(hot.size())))] : below(text.size() + 1));
        std::sort(at.rbegin(), at.rend());
        for (const int position : at)
            text.insert(position, pick(spoilers));
    }

    static constexpr const char *groups[] = {"[g]\n", "[General]\n", "[4.3]\r\n", "[a b]\n"};
    static constexpr const char *separators[] = {"=", " = ", "\t=", "= \t"};
    static constexpr const char *listSeparators[] = {",", ", ", " ,", "\t,\t"};
    static constexpr const char *lineEnds[] = {"\n", "\r", "\r\n", "\n\r", "\n\n"};
    static constexpr const char *plainTexts[] = {"text", "\"quoted, text\"", "a\\,b", "@@Variant(x)",
                                                 "@ByteArray(\\0\\x7f)", "@Rect(1 2 3 4)", "@Size(5 6)",
                                                 "@Point(7 8)", "caf\xc3\xa9", "\"\""};
    static constexpr const char *tags[] = {"@Variant(", "@Variant(", "@Variant(", "@DateTime(", "\\x40Variant(",
                                           "\\100Variant(", "@\\x56\\x61riant(", "@Var\"\"iant(", "@Variant"};
    static constexpr const char *afterValues[] = {" ", "\t ", "\" \"", "\\t", "\\q ", "x", " ; comment", "\\"};
    static constexpr const char *spoilers[] = {
        "\\\n", "\\\r", "\\\r\n", "\\\n\r", "\\\r\r", "\\\n\n", "\n", "\r", "\r\n", "\n\r",
        "\"", "\"\"", "\\\"", "\xef\xbb\xbf", "\xef\xbb\xbf\xef\xbb\xbf", "\\q", "\\x", "\\ ", "\\\\",
        "\\,", "\\;", "\\=", ",", " ", "\t", "=", ";", "\f", "\v", "\xc3", "\xc3\xa9", "\xe2\x82", "\xff",
        "\n[g]\n", "\n; c\n", "@", ")", "\\0", "\\x4"};

    std::mt19937 random;
    QByteArray text;
    std::vector<int> hot; // places in the text worth spoiling
};

int fromEnvironment(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

} // namespace

// The guard's promise, held against Qt itself: a file in which it finds nothing but fonts and
// harmless values (what the help lets Qt read; the program's own settings let through the
// harmless ones only) is one that Qt reads whole within a small bound on its memory, and Qt makes
// no more objects of it than the guard found.
TEST_F(IniSerialisedValuesTest, AcceptedFilesAreReadByQtWithinAMemoryBound)
{
    const int cases = fromEnvironment("KALVORO_INI_CASES", 3000);
    const int seed = fromEnvironment("KALVORO_INI_SEED", 32);
    RandomIni generator{unsigned(seed)};
    std::vector<QByteArray> texts;
    for (int i = 0; i < cases; ++i)
        texts.push_back(generator.next());

    for (const Codec codec : {Codec::Latin1, Codec::Utf8}) {
        const char *const codecName = codec == Codec::Utf8 ? "utf8" : "latin1";
        QStringList files;
        std::vector<int> found;
        int refused = 0;
        int fonts = 0;
        for (int i = 0; i < cases; ++i) {
            const QList<IniSerialisedValues::Value> values = IniSerialisedValues::find(texts[size_t(i)], codec);
            const bool accepted = std::all_of(values.begin(), values.end(), [](const IniSerialisedValues::Value &v) {
                return (v.tag == IniSerialisedValues::Tag::Variant && v.leadingWord == QMetaType::QFont)
                       || IniSerialisedValues::isHarmless(v);
            });
            if (!accepted) {
                ++refused;
                continue;
            }
            fonts += values.size();
            files << dir.filePath(QStringLiteral("%1-%2.ini").arg(QLatin1String(codecName)).arg(i));
            found.push_back(values.size());
            ASSERT_TRUE(TestFiles::writeAll(files.last(), texts[size_t(i)]));
        }
        // Else the random texts have stopped making what the guard is there for.
        ASSERT_GT(refused, cases / 10) << codecName;
        ASSERT_GT(files.size(), cases / 10) << codecName;
        ASSERT_GT(fonts, cases / 20) << codecName;

        QProcess reader;
        reader.start(QStringLiteral(INI_READ_EVERY_KEY), {QLatin1String(codecName), QStringLiteral("64")});
        reader.write(files.join(QLatin1Char('\n')).toLocal8Bit() + '\n');
        reader.closeWriteChannel();
        ASSERT_TRUE(reader.waitForFinished(-1));
        const QList<QByteArray> lines = reader.readAllStandardOutput().split('\n');
        const QByteArray errors = reader.readAllStandardError();
        for (int k = 0; k < files.size() && k < lines.size(); ++k) {
            if (lines[k].startsWith("out of memory"))
                FAIL() << "Qt ran out of memory reading as " << codecName << " a file the guard let by: \""
                       << shown(TestFiles::readAll(files[k])) << "\"";
            if (lines[k].isEmpty())
                break;
            EXPECT_LE(lines[k].toInt(), found[size_t(k)])
                << "Qt made objects the guard missed, reading as " << codecName << ": \""
                << shown(TestFiles::readAll(files[k])) << "\"";
        }
        ASSERT_EQ(reader.exitStatus(), QProcess::NormalExit) << errors.constData();
        ASSERT_EQ(reader.exitCode(), 0) << errors.constData();
        ASSERT_EQ(lines.size(), files.size() + 1) << errors.constData();
    }
}
