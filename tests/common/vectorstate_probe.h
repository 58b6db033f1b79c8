#pragma once

// Whether the upper halves of the AVX registers are in use, as the processor reports it, and a
// way to leave them in use the way drawing code does.

#include <cstdint>

#if defined(__x86_64__)

#include <cpuid.h>

namespace vectorprobe {

constexpr std::uint64_t AvxUpperHalvesInUse = 1u << 2;

// The processor tells which register state is in use (XGETBV with ECX = 1) on most processors
// with AVX; the tests need that report.
inline bool stateReportAvailable() {
    unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    if (!__builtin_cpu_supports("avx") || __get_cpuid_max(0, nullptr) < 0xD)
        return false;
    __cpuid_count(0xD, 1, Eax, Ebx, Ecx, Edx);
    return (Eax & (1u << 2)) != 0;
}

inline bool upperHalvesInUse() {
    std::uint32_t Low = 0, High = 0;
    asm volatile("xgetbv" : "=a"(Low), "=d"(High) : "c"(1));
    return ((static_cast<std::uint64_t>(High) << 32 | Low) & AvxUpperHalvesInUse) != 0;
}

// A 256-bit register written and not cleared.
inline void leaveUpperHalvesInUse() {
    asm volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
}

} // namespace vectorprobe

#endif
