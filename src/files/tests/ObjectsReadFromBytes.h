#pragma once
// How many of the values QSettings returned it made into objects read from bytes ("@Variant(...)"
// and "@DateTime(...)"). What it reads from plain text is no such object: strings, the string
// list of a value with commas, and the byte arrays, rectangles, sizes and points of
// "@ByteArray(...)", "@Rect(...)", "@Size(...)" and "@Point(...)". The elements of a list count
// one by one. A serialised value that holds one of these (a string, say) is missed, and so is
// one that holds a string list and stands alone: the count can be too low, never too high.

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

inline int objectsReadFromBytes(const QVariant &value, bool inList = false)
{
    switch (value.userType()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QRect:
    case QMetaType::QSize:
    case QMetaType::QPoint:
        return 0;
    case QMetaType::QStringList:
        // Text makes a string list only of a whole value, never of a list element.
        return inList ? 1 : 0;
    case QMetaType::QVariantList: {
        int n = 0;
        for (const QVariant &element : value.toList())
            n += objectsReadFromBytes(element, true);
        return n;
    }
    default:
        return 1;
    }
}

// Every key of the file read. A key that Qt cannot look up again (an empty one, or one whose
// spelling it changes) gives no value.
inline int objectsInEveryKey(QSettings &settings)
{
    const QVariant absent = QStringLiteral("(absent)");
    int n = 0;
    for (const QString &key : settings.allKeys()) {
        const QVariant value = key.isEmpty() ? absent : settings.value(key, absent);
        if (value != absent)
            n += objectsReadFromBytes(value);
    }
    return n;
}
