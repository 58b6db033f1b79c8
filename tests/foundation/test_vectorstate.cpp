// Clearing the vector state before a long loop: afterwards the processor reports the upper
// halves of the AVX registers unused, whatever code ran before left them in.

#include <gtest/gtest.h>

#include "vectorstate.h"
#include "vectorstate_probe.h"

#if defined(__x86_64__)

namespace {

using namespace vectorprobe;

TEST(VectorState, ClearingLeavesTheUpperHalvesUnused) {
    if (!stateReportAvailable())
        GTEST_SKIP() << "this processor does not report its register state";
    leaveUpperHalvesInUse();
    const bool InUseBefore = upperHalvesInUse();
    ClearUpperVectorState();
    const bool InUseAfter = upperHalvesInUse();
    ASSERT_TRUE(InUseBefore) << "the 256-bit write was not reported";
    EXPECT_FALSE(InUseAfter);
}

} // namespace

#endif
