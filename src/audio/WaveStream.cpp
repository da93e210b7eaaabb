/*
 * Reads and writes WAV or headerless sample files through C file streams, converting between
 * little-endian integers and floats in one scratch buffer the object owns. openRead locates the
 * sample bytes and leaves the stream at them, and read() then counts dataRemaining down to zero.
 * openWrite writes a header with zero sizes, write() appends samples and adds to its dataSize, and
 * closeWrite rewrites the header at offset 0 with the final sizes.
 */
#include "WaveStream.h"

#include "RegularFile.h"


#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/types.h>

namespace {

// The largest data chunk a 32-bit RIFF size can describe together with the 36 header bytes
// that precede the samples.
constexpr std::uint64_t maxDataBytes = 0xFFFFFFFFull - 36;

bool hasWaveSuffix(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive);
}

// Only regular files: a name that is a pipe or a device would block the start that opens it.
std::FILE *openFile(const QString &fileName, const char *mode)
{
    return RegularFile::openStream(fileName, mode);
}

bool seekTo(std::FILE *file, std::int64_t offset)
{
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::int64_t sizeOf(std::FILE *file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return static_cast<std::int64_t>(ftello(file));
}

bool readExactly(std::FILE *file, unsigned char *bytes, std::size_t count)
{
    return std::fread(bytes, 1, count, file) == count;
}

std::uint16_t le16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void put16(unsigned char *p, std::uint16_t v)
{
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void put32(unsigned char *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// Writes each field at its fixed offset in little-endian order instead of copying the struct, so
// neither padding nor the host's byte order reaches the file.
void serialise(const WaveHeader &h, unsigned char out[WaveHeader::Size])
{
    std::memcpy(out + 0, h.riffTag, 4);
    put32(out + 4, h.riffSize);
    std::memcpy(out + 8, h.waveTag, 4);
    std::memcpy(out + 12, h.fmtTag, 4);
    put32(out + 16, h.fmtSize);
    put16(out + 20, h.formatTag);
    put16(out + 22, h.channels);
    put32(out + 24, h.sampleRate);
    put32(out + 28, h.bytesPerSecond);
    put16(out + 32, h.bytesPerFrame);
    put16(out + 34, h.bitsPerSample);
    std::memcpy(out + 36, h.dataTag, 4);
    put32(out + 40, h.dataSize);
}

bool writeHeader(std::FILE *file, const WaveHeader &header)
{
    unsigned char bytes[WaveHeader::Size];
    serialise(header, bytes);
    return seekTo(file, 0) && std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
}

} // namespace

WaveStream::~WaveStream()
{
    closeRead();
    closeWrite();
    std::free(buffer);
}

void freeWaveStream(WaveStream *stream)
{
    delete stream;
}

// Grows only, and keeps none of the old contents, since every read() and write() fills the buffer
// anew; the new block is allocated before the old one is freed.
void WaveStream::reserve(int bytes)
{
    if (bytes <= bufferCapacity)
        return;
    auto *grown = static_cast<unsigned char *>(std::calloc(static_cast<std::size_t>(bytes), 1));
    if (!grown) {
        std::fputs("memoria insuficiente\n", stderr);
        std::exit(-1);
    }
    std::free(buffer);
    buffer = grown;
    bufferCapacity = bytes;
}

bool WaveStream::openRead(const QString &fileName)
{
    closeRead();
    readerFile = openFile(fileName, "rb");
    if (!readerFile)
        return false;

    // sizeOf leaves the stream at the end of the file; the seek to dataOffset below puts it back
    // at the first sample for either kind of file.
    const std::int64_t fileSize = sizeOf(readerFile);
    bool usable = fileSize >= 0;
    if (usable && hasWaveSuffix(fileName)) {
        usable = readHeader(fileSize);
    } else if (usable) {
        // Raw samples: the whole file, 16-bit mono.
        readerChannels = 1;
        readerBits = 16;
        dataOffset = 0;
        dataRemaining = fileSize;
    }
    if (usable)
        usable = seekTo(readerFile, dataOffset);
    if (!usable) {
        closeRead();
        return false;
    }
    // Room for reservedFrames frames in the file's own frame size, for example 8192 × 2 channels ×
    // 2 bytes = 32768 bytes for 16-bit stereo.
    reserve(reservedFrames * readerChannels * (readerBits / 8));
    return true;
}

// Needs the RIFF and WAVE tags, then scans chunks until both "fmt " and "data" are seen; only on
// success are the header copy and the reader's fields set.
bool WaveStream::readHeader(std::int64_t fileSize)
{
    unsigned char riff[12];
    if (!seekTo(readerFile, 0) || !readExactly(readerFile, riff, sizeof riff))
        return false;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    const std::uint32_t riffSize = le32(riff + 4);

    // Walk the chunks. Files carry "LIST", "fact", "cue " and others around the two that matter,
    // each padded to an even length; "data" may even come before "fmt ".
    WaveHeader header;
    header.riffSize = riffSize;
    bool haveFormat = false;
    bool haveData = false;
    std::int64_t dataStart = 0;
    std::int64_t dataBytes = 0;
    std::int64_t position = 12;
    // Stops when fewer than 8 bytes remain for a chunk header, so a cut-off trailing chunk ends
    // the walk instead of failing a read.
    while (position + 8 <= fileSize && !(haveFormat && haveData)) {
        unsigned char chunk[8];
        if (!seekTo(readerFile, position) || !readExactly(readerFile, chunk, sizeof chunk))
            return false;
        const std::uint32_t size = le32(chunk + 4);
        const std::int64_t body = position + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && !haveFormat) {
            unsigned char fmt[16];
            if (size < sizeof fmt || !readExactly(readerFile, fmt, sizeof fmt))
                return false;
            header.fmtSize = size;
            header.formatTag = le16(fmt + 0);
            header.channels = le16(fmt + 2);
            header.sampleRate = le32(fmt + 4);
            header.bytesPerSecond = le32(fmt + 8);
            header.bytesPerFrame = le16(fmt + 12);
            header.bitsPerSample = le16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && !haveData) {
            dataStart = body;
            // Clamped to the bytes the file really holds after the chunk header, so a size
            // claiming more stops read() at the end of the file.
            dataBytes = std::min<std::int64_t>(size, fileSize - body);
            // A recording that never reached its close keeps the sizes 0 of its first header;
            // its samples run to the end of the file.
            if (size == 0 && riffSize == 0)
                dataBytes = fileSize - body;
            haveData = true;
        }
        // Bodies are padded to even length: a chunk at 12 of size 25 has its body at 20 and the
        // next chunk at 46.
        position = body + static_cast<std::int64_t>(size) + (size & 1u);
    }
    if (!haveFormat || !haveData)
        return false;

    if (header.formatTag != WaveHeader::PcmFormat) {
        std::fprintf(stderr, "Formato de audio nao suportado: %i\n", static_cast<int>(header.formatTag));
        return false;
    }
    if (header.channels != 1 && header.channels != 2)
        return false;
    // Other sample sizes would read as silence that ends at once; refusing them tells the user.
    if (header.bitsPerSample != 8 && header.bitsPerSample != 16)
        return false;

    std::memcpy(header.dataTag, "data", 4);
    header.dataSize = static_cast<std::uint32_t>(dataBytes);
    readerHeader = new (std::nothrow) WaveHeader(header);
    if (!readerHeader) {
        std::fputs("memoria insuficiente\n", stderr);
        return false;
    }
    readerChannels = header.channels;
    readerBits = header.bitsPerSample;
    dataOffset = dataStart;
    dataRemaining = dataBytes;
    return true;
}

// Reads whole frames only, as many as dataRemaining covers, and zero-fills out beyond them, so the
// caller always gets frames values.
int WaveStream::read(float *out, int frames)
{
    if (!out || frames <= 0)
        return 0;
    int got = 0;
    if (readerFile && (readerBits == 8 || readerBits == 16)) {
        const int sampleBytes = readerBits / 8;
        const int frameBytes = readerChannels * sampleBytes;
        // Example: 1000 bytes left of 16-bit stereo (4-byte frames) give 250 frames, so a request
        // for 512 reads 250 and zeroes the other 262. The INT_MAX / 8 bound keeps wanted *
        // frameBytes inside an int.
        const std::int64_t available = dataRemaining / frameBytes;
        const int wanted = static_cast<int>(
            std::min<std::int64_t>({frames, available, std::int64_t{INT_MAX / 8}}));
        if (wanted > 0) {
            reserve(wanted * frameBytes);
            got = static_cast<int>(std::fread(buffer, static_cast<std::size_t>(frameBytes),
                                              static_cast<std::size_t>(wanted), readerFile));
            dataRemaining -= static_cast<std::int64_t>(got) * frameBytes;
            const unsigned char *frame = buffer;
            for (int i = 0; i < got; ++i, frame += frameBytes) {
                // Only the frame's first sample is decoded. 8-bit samples are unsigned around 128,
                // so 255 maps to 1 and 0 to about -1.008.
                if (sampleBytes == 2)
                    out[i] = static_cast<float>(static_cast<std::int16_t>(le16(frame))) / 32767.0f;
                else
                    out[i] = (static_cast<float>(frame[0]) - 128.0f) / 127.0f;
            }
            // A short read means the file ended before its chunk said; nothing more follows.
            if (got < wanted)
                dataRemaining = 0;
        }
    }
    std::fill(out + got, out + frames, 0.0f);
    return got;
}

void WaveStream::closeRead()
{
    delete readerHeader;
    readerHeader = nullptr;
    if (readerFile)
        std::fclose(readerFile);
    readerFile = nullptr;
    readerChannels = 0;
    dataOffset = 0;
    dataRemaining = 0;
}

// The writer is always 16-bit mono; its header gets the rate and rate × 2 bytes a second, with
// sizes of 0 until closeWrite.
bool WaveStream::openWrite(const QString &fileName, int sampleRate)
{
    closeWrite();
    writerChannels = 1;
    writerFull = false;
    if (sampleRate <= 0)
        return false;
    writerFile = openFile(fileName, "wb");
    if (!writerFile)
        return false;
    if (hasWaveSuffix(fileName)) {
        writerHeader = new (std::nothrow) WaveHeader;
        if (!writerHeader) {
            std::fputs("memoria insuficiente\n", stderr);
            std::fclose(writerFile);
            writerFile = nullptr;
            return false;
        }
        writerHeader->sampleRate = static_cast<std::uint32_t>(sampleRate);
        writerHeader->bytesPerSecond = static_cast<std::uint32_t>(sampleRate) * 2u;
        if (!writeHeader(writerFile, *writerHeader)) {
            closeWrite();
            return false;
        }
    }
    reserve(reservedFrames * 2);
    return true;
}

bool WaveStream::write(float *samples, int count)
{
    if (!writerFile || !samples || count < 0 || count > INT_MAX / 2)
        return false;
    // Refuses the whole call when the data would pass maxDataBytes, so riffSize = dataSize + 36
    // still fits in 32 bits at close.
    if (writerHeader
        && static_cast<std::uint64_t>(writerHeader->dataSize) + 2ull * static_cast<std::uint64_t>(count)
               > maxDataBytes) {
        writerFull = true;
        return false;
    }
    reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        float s = samples[i];
        // std::clamp returns a NaN unchanged, so it is zeroed first.
        if (std::isnan(s))
            s = 0.0f;
        s = std::clamp(s, -1.0f, 1.0f);
        samples[i] = s;
        // Scales and truncates toward zero: 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives
        // 16383.
        put16(buffer + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(s * 32767.0f)));
    }
    const std::size_t written = std::fwrite(buffer, 2, static_cast<std::size_t>(count), writerFile);
    // Counts only what fwrite reported, so the header matches the bytes in the file even after a
    // partial write.
    if (writerHeader)
        writerHeader->dataSize += static_cast<std::uint32_t>(written * 2);
    return written == static_cast<std::size_t>(count);
}

// With a file open, the sizes are rewritten at offset 0 before closing: 2000 data bytes give
// riffSize 2036 in a 2044-byte file.
bool WaveStream::closeWrite()
{
    if (!writerFile) {
        delete writerHeader;
        writerHeader = nullptr;
        return true;
    }
    bool ok = true;
    if (writerHeader) {
        writerHeader->riffSize = writerHeader->dataSize + 36;
        ok = writeHeader(writerFile, *writerHeader);
        delete writerHeader;
        writerHeader = nullptr;
    }
    if (std::fclose(writerFile) != 0)
        ok = false;
    writerFile = nullptr;
    return ok;
}
