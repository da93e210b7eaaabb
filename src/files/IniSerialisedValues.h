#pragma once
// The values of an INI settings file that Qt's QSettings would turn into objects read from
// bytes, found before QSettings ever parses the file.
//
// QSettings reads a value (or a list element) that begins with "@Variant(" or "@DateTime(" and
// ends with ")" by streaming the bytes in between into a QVariant. Those bytes carry counts that
// Qt believes: a list of two billion elements in a few bytes, such as
//   Key=@Variant(\0\0\0\t\x7f\xff\xff\xff)
// makes it allocate until the program is ended by std::bad_alloc. The readers of the program's
// settings files look at every such value first and keep Qt away from a file that holds one they
// cannot vouch for.
//
// The text is taken as Qt's INI reader takes it: a backslash escape stands for its character
// (\a \b \f \n \r \t \v \" \' \? \\, \x with all the hex digits that follow, \ with all the octal
// digits that follow, each kept to 16 bits), an unknown escape and a bare \x stand for nothing,
// a backslash at the end of a line joins the next line, and double quotes are dropped. A value
// begins after "=" or "," and any blanks. The search may find a value that Qt reads as text (one
// inside quotes, say, or one that does not end with ")"), never miss one Qt reads as an object.

#include <QByteArray>
#include <QList>

namespace IniSerialisedValues {

enum class Tag { Variant, DateTime };

struct Value
{
    Tag tag;
    // The first four bytes QDataStream would read, as a big-endian number: for "@Variant(" the
    // number of the value's type (QMetaType, as Qt 4 numbered them). -1 when the value has fewer
    // than four characters, or when one of them is not a byte.
    qint64 leadingWord;
};

QList<Value> find(const QByteArray &fileBytes);

} // namespace IniSerialisedValues
