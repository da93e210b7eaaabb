#pragma once
// The canonical 44-byte header of a PCM WAV file, as the recorder writes it and as the reader
// describes the file it opened (whatever the file's own chunk layout, the reader fills these
// fields from its "fmt " and "data" chunks).

#include <cstdint>

struct WaveHeader
{
    static constexpr int Size = 44;
    static constexpr std::uint16_t PcmFormat = 1;

    char riffTag[4] = {'R', 'I', 'F', 'F'};
    std::uint32_t riffSize = 0;
    char waveTag[4] = {'W', 'A', 'V', 'E'};
    char fmtTag[4] = {'f', 'm', 't', ' '};
    std::uint32_t fmtSize = 16;
    std::uint16_t formatTag = PcmFormat;
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 0;
    std::uint32_t bytesPerSecond = 0;
    std::uint16_t bytesPerFrame = 2;
    std::uint16_t bitsPerSample = 16;
    char dataTag[4] = {'d', 'a', 't', 'a'};
    std::uint32_t dataSize = 0;
};
