#pragma once
// The values of an INI settings file that Qt's QSettings would turn into objects read from
// bytes, found before QSettings ever parses the file.
//
// QSettings reads a value (or a list element) that begins with "@Variant(" or "@DateTime(" and
// ends with ")" by streaming the characters in between into a QVariant. Those bytes carry counts
// that Qt believes: a list of two billion elements in a few bytes, such as
//   Key=@Variant(\0\0\0\t\x7f\xff\xff\xff)
// makes it allocate until the program is ended by std::bad_alloc. The readers of the program's
// settings files look at every such value first and keep Qt away from a file that holds one they
// cannot vouch for.
//
// The file is read as Qt 5.15's INI reader reads it, step for step, so that what is found is
// what Qt would stream, no more and no less:
// - Lines. A UTF-8 byte-order mark (EF BB BF) at the very start is skipped and makes Qt read the
//   text as UTF-8. A line begins after blanks, CR and LF; it ends at a CR or LF, or at a ";",
//   outside double quotes (inside them both belong to the line). A backslash takes the byte
//   after it along, and a CR or LF after it joins the next line, together with the LF or CR
//   that follows it (LF, CR, CR LF and LF CR). A line that begins with ";" is a comment up to
//   its CR or LF; one that begins with "[" names a group; any other holds a key and its value
//   after its first "=" outside quotes, or nothing when it has none.
// - Values. Blanks (space, tab) after the "=" are skipped. A backslash escape stands for its
//   character (\a \b \f \n \r \t \v \" \' \? \\, \x with all the hex digits that follow, \ with
//   all the octal digits that follow, each kept to 16 bits); a backslash before CR or LF (with
//   the LF or CR after it, when it is the other one) and any other escape, a bare \x included,
//   stand for nothing. A double quote is dropped and opens or closes a quoted part; blanks after
//   a closing quote are skipped. A "," outside quotes ends a list element and the blanks after
//   it are skipped. Blanks at the end of an element are dropped unless part of it was quoted or
//   they came from escapes. The bytes between these are taken as Latin-1, or, when Qt reads the
//   file as UTF-8, decoded by Qt's UTF-8 codec run by run (a run ends at a backslash, a quote
//   or a comma), which drops a byte-order mark at the start of each run.

#include <QByteArray>
#include <QList>

namespace IniSerialisedValues {

enum class Tag { Variant, DateTime };

// How the QSettings object that will read the file decodes its text: Latin1 when nothing was
// asked (QSettings' own default), Utf8 after setIniCodec("UTF-8"). A file that begins with a
// byte-order mark is read as UTF-8 either way.
enum class Codec { Latin1, Utf8 };

struct Value
{
    Tag tag;
    // The first four bytes QDataStream would read, as a big-endian number: for "@Variant(" the
    // number of the value's type (QMetaType, as Qt 4 numbered them). -1 when the value has fewer
    // than four characters, or when one of them is not a byte.
    qint64 leadingWord;
};

QList<Value> find(const QByteArray &fileBytes, Codec codec = Codec::Latin1);

// Whether Qt reads the value into an object of a fixed size, or into nothing: a boolean, a
// number or a character (types 1 to 7, numbered alike in both tags' streams), or a type number
// of 2^24 or more, which names no type (no program registers that many) and makes Qt read an
// invalid value. Text someone wrote by hand, such as note="@Variant(my mic)", is of the last
// kind. Every other type is refused, whether or not its stream carries a count: a list, a map,
// a user type looked up by name, a picture. An unknown leading word (-1) is refused too.
bool isHarmless(const Value &value);

} // namespace IniSerialisedValues
