// libFuzzer target for the WAV reader: any bytes as a ".wav" file must open or be refused
// cleanly, and reading must never run past the file, whatever its header claims.

#include "WaveStream.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

QString inputPath()
{
    const QByteArray dir = qgetenv("WAVE_FUZZ_DIR");
    return (dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir))
           + QStringLiteral("/wave-fuzz-%1.wav").arg(QString::number(qint64(::getpid())));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path = inputPath();
    static const QByteArray encoded = QFile::encodeName(path);
    std::FILE *f = std::fopen(encoded.constData(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);

    WaveStream stream;
    if (!stream.openRead(path))
        return 0;
    if (!stream.readerHeader || stream.readerChannels < 1 || stream.readerChannels > 2)
        std::abort();
    const int frameBytes = stream.readerChannels * stream.readerHeader->bitsPerSample / 8;
    if (frameBytes < 1 || stream.readerDataOffset() > std::int64_t(size))
        std::abort();

    // Reads of changing sizes, as the engine's blocks and a driver's buffers would ask.
    static float out[1100];
    const int sizes[] = {1, 7, 128, 512, 1024, 3};
    std::int64_t frames = 0;
    for (int i = 0; i < 100000; ++i) {
        const int want = sizes[i % 6];
        for (int k = 0; k < want; ++k)
            out[k] = 5.0f;
        const int n = stream.read(out, want);
        if (n < 0 || n > want)
            std::abort();
        for (int k = 0; k < want; ++k)
            if (k < n ? !(out[k] >= -1.01f && out[k] <= 1.01f) : out[k] != 0.0f)
                std::abort();
        frames += n;
        if (n == 0)
            break;
    }
    // Never more samples than the bytes behind the data chunk's start.
    if (stream.readerDataOffset() + frames * frameBytes > std::int64_t(size))
        std::abort();
    return 0;
}
