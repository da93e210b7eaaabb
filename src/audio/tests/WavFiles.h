/*
 * Little-endian helpers for building and inspecting WAV images in tests. A test builds bodies with
 * fmtBody and samples16 and wraps each with chunk. It then joins the chunks and hands them to
 * riff, or uses wave for the plain fmt-then-data layout. writeFile puts the result on disk, and
 * get16 and get32 decode fields back from readFile's bytes.
 */
#pragma once
// Builds WAV files byte by byte for the tests, so that every header field and chunk layout
// (including broken ones) can be made on purpose.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

namespace wavfiles {

inline void put16(QByteArray &b, std::uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

inline void put32(QByteArray &b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

inline std::uint32_t get32(const QByteArray &b, int offset)
{
    std::uint32_t v = 0;
    // Runs from the highest byte down, so the first byte ends up lowest: bytes 10 00 00 00 give
    // 16.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[offset + i]);
    return v;
}

inline std::uint16_t get16(const QByteArray &b, int offset)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[offset])
                                      | (static_cast<unsigned char>(b[offset + 1]) << 8));
}

inline QByteArray chunk(const char *tag, const QByteArray &body)
{
    QByteArray c(tag, 4);
    put32(c, static_cast<std::uint32_t>(body.size()));
    c += body;
    // A chunk must start on an even offset, so an odd body gets a pad byte that its size field
    // does not count.
    if (body.size() % 2)
        c.append('\0');
    return c;
}

inline QByteArray fmtBody(int channels, int rate, int bits, int formatTag = 1)
{
    QByteArray f;
    put16(f, static_cast<std::uint16_t>(formatTag));
    put16(f, static_cast<std::uint16_t>(channels));
    put32(f, static_cast<std::uint32_t>(rate));
    // Byte rate and block align follow from the other fields: 1 channel at 22050 Hz and 16 bits
    // gives 44100 and 2.
    put32(f, static_cast<std::uint32_t>(rate * channels * bits / 8));
    put16(f, static_cast<std::uint16_t>(channels * bits / 8));
    put16(f, static_cast<std::uint16_t>(bits));
    return f;
}

// Interleaved 16-bit frames.
inline QByteArray samples16(const std::vector<std::int16_t> &values)
{
    QByteArray d;
    for (std::int16_t v : values)
        put16(d, static_cast<std::uint16_t>(v));
    return d;
}

inline QByteArray riff(const QByteArray &chunks)
{
    QByteArray b("RIFF");
    // The RIFF size counts "WAVE" and the chunks, but not the eight bytes of the tag and the size
    // itself.
    put32(b, static_cast<std::uint32_t>(chunks.size() + 4));
    b += "WAVE";
    b += chunks;
    return b;
}

// A canonical file: "fmt " then "data".
inline QByteArray wave(int channels, int rate, int bits, const QByteArray &data, int formatTag = 1)
{
    return riff(chunk("fmt ", fmtBody(channels, rate, bits, formatTag)) + chunk("data", data));
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace wavfiles
