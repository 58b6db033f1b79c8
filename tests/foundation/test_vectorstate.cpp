// Clearing the vector state before a long loop: afterwards the processor reports the upper
// halves of the AVX registers unused, whatever code ran before left them in.

#include <gtest/gtest.h>

#include "vectorstate.h"

#if defined(__x86_64__)

#include <cpuid.h>

#include <cstdint>

namespace {

constexpr std::uint64_t AvxUpperHalvesInUse = 1u << 2;

// The processor tells which register state is in use (XGETBV with ECX = 1) on most processors
// with AVX; the test needs that report.
bool stateReportAvailable() {
    unsigned Eax = 0, Ebx = 0, Ecx = 0, Edx = 0;
    if (!__builtin_cpu_supports("avx") || __get_cpuid_max(0, nullptr) < 0xD)
        return false;
    __cpuid_count(0xD, 1, Eax, Ebx, Ecx, Edx);
    return (Eax & (1u << 2)) != 0;
}

std::uint64_t stateInUse() {
    std::uint32_t Low = 0, High = 0;
    asm volatile("xgetbv" : "=a"(Low), "=d"(High) : "c"(1));
    return (static_cast<std::uint64_t>(High) << 32) | Low;
}

// What drawing code may leave behind: a 256-bit register written and not cleared.
void leaveUpperHalvesInUse() {
    asm volatile("vcmpps $15, %%ymm0, %%ymm0, %%ymm0" ::: "xmm0");
}

TEST(VectorState, ClearingLeavesTheUpperHalvesUnused) {
    if (!stateReportAvailable())
        GTEST_SKIP() << "this processor does not report its register state";
    leaveUpperHalvesInUse();
    const bool InUseBefore = (stateInUse() & AvxUpperHalvesInUse) != 0;
    ClearUpperVectorState();
    const bool InUseAfter = (stateInUse() & AvxUpperHalvesInUse) != 0;
    ASSERT_TRUE(InUseBefore) << "the 256-bit write was not reported";
    EXPECT_FALSE(InUseAfter);
}

} // namespace

#endif
