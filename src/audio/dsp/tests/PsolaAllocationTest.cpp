// The audio callback path must not allocate: the shifter, its segment analysis and its transform
// are driven with every allocation of the process counted.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "PSOLA.h"
#include "PsolaSignals.h"
#include "STATSEG.h"
#include "TRANSFORM.h"
#include "WINDOW.h"

namespace {
std::atomic<long> allocations{0};
}

void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The replaced operator new takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

TEST(PsolaAllocation, ProcessingAllocatesNothingAfterConstruction)
{
    for (int B : {256, 512, 1024}) {
        PSOLA shifter(B, 22050);
        STATSEG segment(2 * B);
        const TRANSFORM transform(2 * B);
        const WINDOW window(2 * B);
        std::vector<float> x = psolatest::pulseTrain(8 * B, 97, 0.3f);
        for (const std::vector<float> &part :
             {psolatest::noise(4 * B, 0.2f), psolatest::pulseTrain(8 * B, 61, 0.3f)})
            x.insert(x.end(), part.begin(), part.end());
        std::vector<float> out(B);
        std::vector<double> re(B, 0.5), im(B, 0.25);

        const long before = allocations.load();
        for (std::size_t first = 0; first + B <= x.size(); first += B)
            shifter.process(&x[first], out.data(), first % (3 * B) == 0 ? 0.5f : -0.3f);
        shifter.reset();
        segment.dirsegtrans(transform, window);
        segment.logspec(2 * B);
        segment.pitchpeaks(transform, 22050.0f, 2 * B);
        for (int type : {0, 1}) {
            transform.direct(re.data(), im.data(), type);
            transform.inverse(re.data(), im.data(), type);
        }
        const long during = allocations.load() - before;
        EXPECT_EQ(during, 0) << "block " << B;

        // The count does see allocations.
        const long counted = allocations.load();
        std::vector<float> probe(B);
        EXPECT_GT(allocations.load(), counted);
    }
}

} // namespace
