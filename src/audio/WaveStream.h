#pragma once
// A small WAV reader and writer on C file streams, for the engine's file modes: one stream
// reads the input file that file playback sends through the processing chain, another writes
// the raw input that a recording keeps.
//
// The reader trusts nothing in the file: it walks the RIFF chunks to find "fmt " and "data",
// and never reads beyond the data chunk or the end of the file, whatever the sizes claim.
// The writer stores 16-bit mono PCM and completes its header only when the file is closed.
//
// read() and write() run on the audio callback thread: they allocate nothing as long as a call
// moves no more than reservedFrames frames, which the open calls reserve room for.

#include "WaveHeader.h"

#include <QString>

#include <cstdint>
#include <cstdio>

class WaveStream
{
public:
    // Frames a single read() or write() handles without growing the conversion buffer; as many
    // as the engine's accumulators hold.
    static constexpr int reservedFrames = 8192;

    WaveStream() = default;
    ~WaveStream();

    WaveStream(const WaveStream &) = delete;
    WaveStream &operator=(const WaveStream &) = delete;

    // Opens a file for reading. A ".wav" name (any case) must be a PCM WAV file of one or two
    // channels of 8 or 16 bits; any other name is read as headerless 16-bit mono samples.
    // False when the file cannot be used; a format other than PCM is also reported on stderr.
    bool openRead(const QString &fileName);

    // Reads up to frames frames into out (first channel only, scaled to -1..1) and returns the
    // number of whole frames read; the rest of out is set to 0.
    int read(float *out, int frames);

    // Creates a file for 16-bit mono samples at that rate; a ".wav" name gets a header.
    bool openWrite(const QString &fileName, int sampleRate);

    // Clamps the samples to -1..1 (in place), converts and appends them. False when not all of
    // them reached the file, or when the file has reached the largest size a WAV header can
    // describe (then nothing is written and isWriterFull() is true).
    bool write(float *samples, int count);

    void closeRead();

    // Completes the header and closes the file. False when the header or the file's last bytes
    // could not be written.
    bool closeWrite();

    // Makes the conversion buffer at least that large; on allocation failure the program ends.
    void reserve(int bytes);

    bool isReading() const { return readerFile != nullptr; }
    bool isWriting() const { return writerFile != nullptr; }
    bool isWriterFull() const { return writerFull; }

    // Where the samples of the input file begin, in bytes from the start of the file.
    std::int64_t readerDataOffset() const { return dataOffset; }

    std::FILE *readerFile = nullptr;
    std::FILE *writerFile = nullptr;
    // Null for a file opened without a header.
    WaveHeader *readerHeader = nullptr;
    WaveHeader *writerHeader = nullptr;
    int bufferCapacity = 0;
    unsigned char *buffer = nullptr;
    int readerChannels = 0;
    int writerChannels = 0;

private:
    bool readHeader(std::int64_t fileSize);

    int readerBits = 16;
    std::int64_t dataOffset = 0;
    // Bytes of the data chunk not yet read, never more than the file holds.
    std::int64_t dataRemaining = 0;
    bool writerFull = false;
};

// Closes both files and frees the stream.
void freeWaveStream(WaveStream *stream);
