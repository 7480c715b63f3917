#pragma once
// The library started headless in an empty sandbox: no device, a virtual
// clock, and every sound call in the call log.
#include <gtest/gtest.h>

#include "platform/system.h"
#include "support/sandbox.h"

class HeadlessSound : public ::testing::Test {
protected:
    explicit HeadlessSound(bool withMedia = false) : sandbox(withMedia) {}
    void SetUp() override {
        SetBackend(Backend::Headless);
        ASSERT_EQ(StartLibrary(), 0);
    }
    void TearDown() override { EndLibrary(); }

    // One game frame: the log moves on and the clock advances.
    static void NextFrame() {
        PresentFrame();
        AdvanceVirtualClock(16);
    }

    Sandbox sandbox;
};
