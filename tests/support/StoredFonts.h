#pragma once
// A font as the help's settings file holds it, with any point size, pixel size and weight, for
// tests of the fonts the help must not take back: QFont itself refuses to hold most of them, so
// the value is made as QSettings makes a font's, from Qt 4's font stream:
//   type 64 (QFont, 32 bits), the family (a data-stream string), the point size (a double), the
//   pixel size (32 bits, -1 for none), then a byte each: style hint (5, any), style strategy
//   (1, the default), character set (0), weight, flags (0x10)
// and written as "@Variant(" with every byte as a \x escape and ")".

#include <QByteArray>
#include <QDataStream>
#include <QMetaType>
#include <QString>

inline QByteArray storedFontStream(const QString &family, double pointSize, int pixelSize = -1, int weight = 50)
{
    QByteArray stream;
    QDataStream out(&stream, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << quint32(QMetaType::QFont) << family << pointSize << qint32(pixelSize) << quint8(5) << quint8(1)
        << quint8(0) << quint8(weight) << quint8(0x10);
    return stream;
}

inline QByteArray storedFontValue(const QString &family, double pointSize, int pixelSize = -1, int weight = 50)
{
    QByteArray text = "@Variant(";
    for (const char c : storedFontStream(family, pointSize, pixelSize, weight))
        text += "\\x" + QByteArray::number(uchar(c), 16);
    return text + ")";
}
