#include "platform/call_log.h"

#include <gtest/gtest.h>

// A tool stepping races never ends a frame: the record stops at its limit
// instead of keeping every call, and the next frame records afresh.
TEST(CallLog, AFrameThatNeverEndsKeepsItsFirstCallsUpToTheLimit) {
    SetCallLogging(true);
    ClearCallLog();
    for (std::size_t call = 0; call < kMaxLoggedCallsPerFrame + 100; ++call)
        LogCall("SetModelMatrix", {static_cast<double>(call)});
    const auto& calls = CurrentFrameCalls();
    ASSERT_EQ(calls.size(), kMaxLoggedCallsPerFrame);
    EXPECT_EQ(calls.front().args, std::vector<double>{0});
    EXPECT_EQ(calls.back().args, std::vector<double>{double(kMaxLoggedCallsPerFrame - 1)});

    EndLoggedFrame();
    LogCall("DrawModel", {7});
    EXPECT_EQ(LastFrameCalls().size(), kMaxLoggedCallsPerFrame);
    ASSERT_EQ(CurrentFrameCalls().size(), 1u);
    EXPECT_EQ(CurrentFrameCalls()[0].name, "DrawModel");

    ClearCallLog();
    SetCallLogging(false);
}
