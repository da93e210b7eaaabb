// The search for serialised values, held against Qt's own reading of the same files: whatever
// Qt reads as an object must be found, and what Qt writes as text must not be.

#include "IniSerialisedValues.h"
#include "TestFiles.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

class IniSerialisedValuesTest : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("s.ini")); }
    QTemporaryDir dir;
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
        "@\\qVariant(" + emptyList,         // an unknown escape stands for nothing
        "\\ @Variant(" + emptyList,
        "@\\xVariant(" + emptyList,         // so does a bare \x
        "@Vari\\\nant(" + emptyList,        // continued lines
        "@Vari\\\r\nant(" + emptyList,
        "@Vari\\\rant(" + emptyList,
        "@\\\nVariant(" + emptyList,
        "x, @Variant(" + emptyList,
        "x,@Variant(" + emptyList + ", y",
        "\"a;b\", @Variant(" + emptyList,
        "@Variant(" + emptyList + " ; a comment",
        "@Variant(" + emptyList + ",",
        "@Variant(\\0\\0\\0\\x1000b\\0\\0\\0\\0\\0)",
        "@Variant(\\000\\0\\0\\v\\0\\0\\0\\0\\0)",
        "@Variant(\\x0000\\0\\0\\v\\0\\0\\0\\0\\0)",
        "@Variant(\\0\\0\\0\\x\\v\\0\\0\\0\\0\\0)",
        "@Variant(\\q\\0\\0\\0\\v\\0\\0\\0\\0\\0)",
    };
    for (const QByteArray &spelling : spellings) {
        for (const QByteArray &separator : {QByteArray("="), QByteArray(" = "), QByteArray("\t=")}) {
            ASSERT_TRUE(TestFiles::writeAll(path(), "[g]\nother=1\nk" + separator + spelling + "\nlast=2\n"));
            const QVariant read = QSettings(path(), QSettings::IniFormat).value(QStringLiteral("g/k"));
            ASSERT_TRUE(readAsObject(read)) << spelling.constData() << " is no longer read as an object by Qt";
            const QList<IniSerialisedValues::Value> found = IniSerialisedValues::find(TestFiles::readAll(path()));
            ASSERT_EQ(found.size(), 1) << spelling.constData();
            EXPECT_EQ(found.first().tag, IniSerialisedValues::Tag::Variant) << spelling.constData();
            EXPECT_EQ(found.first().leadingWord, qint64(QMetaType::QStringList)) << spelling.constData();
        }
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
    };
    for (const Case &c : cases) {
        const QList<IniSerialisedValues::Value> found = IniSerialisedValues::find(QByteArray("[4.3]\n") + c.line + "\n");
        ASSERT_EQ(found.size(), 1) << c.line;
        EXPECT_EQ(found.first().tag, c.tag) << c.line;
        EXPECT_EQ(found.first().leadingWord, c.leadingWord) << c.line;
    }
}

TEST_F(IniSerialisedValuesTest, TextQtWritesIsNotMistakenForAnObject)
{
    // (Text with "=" or "," right before a tag is found: Qt quotes it, and the search, which
    // cannot know where a quote that spans lines ends, takes every "=" and "," as a beginning.)
    const QString texts[] = {QStringLiteral("@Variant(\\0\\0\\0\\t)"), QStringLiteral("@DateTime(1)"),
                             QStringLiteral("Phones @DateTime(1)"), QStringLiteral("x@Variant(y)"),
                             QStringLiteral("@@Variant(z)")};
    {
        QSettings settings(path(), QSettings::IniFormat);
        int n = 0;
        for (const QString &text : texts)
            settings.setValue(QStringLiteral("g/t%1").arg(n++), text);
        settings.setValue(QStringLiteral("g/list"), QStringList(std::begin(texts), std::end(texts)));
    }
    EXPECT_TRUE(IniSerialisedValues::find(TestFiles::readAll(path())).isEmpty()) << TestFiles::readAll(path()).constData();
}
