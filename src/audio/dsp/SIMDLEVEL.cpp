#include "SIMDLEVEL.h"

namespace simdlevel {

Level best()
{
#if defined(__x86_64__) || defined(__i386__)
    // The run-time support fills its processor record from a constructor of its own; calling
    // it here as well makes best() right even from another static initialiser.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return Avx2;
#endif
    return Baseline;
}

bool supported(Level level)
{
    return level == Baseline || best() == Avx2;
}

const char *name(Level level)
{
    return level == Avx2 ? "AVX2" : "SSE2";
}

} // namespace simdlevel
