// A tone through the time-domain shifter, for the builds of the signal processing for other
// architectures (build-for-arm64.sh links it): it prints a hash of the output's bits, which on
// any machine that runs it must be the one the x86-64 build prints.

#include "PSOLA.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main()
{
    const int block = 512;
    const int rate = 22050;
    PSOLA shifter(block, rate);
    std::vector<float> in(block), out(block);
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a over the output's bits
    for (int b = 0; b < 40; ++b) {
        for (int n = 0; n < block; ++n)
            in[std::size_t(n)] = 0.3f * float(std::sin(2.0 * M_PI * 180.0 * (b * block + n) / rate));
        shifter.process(in.data(), out.data(), 1.25f);
        for (const float v : out) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for (int k = 0; k < 4; ++k) {
                hash ^= (bits >> (8 * k)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    }
    std::printf("%016llx\n", static_cast<unsigned long long>(hash));
    return 0;
}
