#pragma once
// CInput over the headless library, in a sandbox so its bindings file is private.
#include <gtest/gtest.h>

#include "input/input.h"
#include "platform/devices/input_devices.h"
#include "platform/system.h"
#include "support/sandbox.h"

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetBackend(Backend::Headless);
        ASSERT_EQ(StartLibrary(), 0);
        ClearScriptedKeys();
        input = CInput::Create();
        input->Init();
    }
    void TearDown() override {
        CInput::Destroy();
        for (int pad = 1; pad <= 4; ++pad) ClearScriptedPad(pad);
        ClearScriptedKeys();
        EndLibrary();
    }

    Sandbox sandbox{false};
    CInput* input = nullptr;
};
