#include "vectorstate.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace {

// Only this function may use an AVX instruction: the rest of the program runs on any x86-64.
__attribute__((target("avx"))) void zeroUpperHalves() {
    _mm256_zeroupper();
}

bool avxUsable() {
    // Also checks that the operating system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

} // namespace

void ClearUpperVectorState() {
    static const bool Avx = avxUsable();
    if (Avx)
        zeroUpperHalves();
}

#else

void ClearUpperVectorState() {}

#endif
