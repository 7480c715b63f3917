#pragma once
// The library started headless in an empty sandbox: no device, a virtual
// clock, and every sound call in the call log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/subsystems.h"
#include "platform/system.h"
#include "support/sandbox.h"

class HeadlessSound : public ::testing::Test {
protected:
    explicit HeadlessSound(bool withMedia = false) : sandbox(withMedia) {}
    void SetUp() override {
        SetBackend(Backend::Headless);
        ASSERT_EQ(StartLibrary(), 0);
    }
    void TearDown() override {
        EndLibrary();
        if (!savedDriver_) return;
        if (savedDriver_->empty())
            unsetenv("SDL_AUDIODRIVER");
        else
            setenv("SDL_AUDIODRIVER", savedDriver_->c_str(), 1);
    }

    // Reopens the sound output as the windowed game does, on the named SDL
    // audio driver; the driver setting is put back after the test.
    void ReopenAudioOn(const char* driver) {
        if (!savedDriver_) {
            const char* previous = std::getenv("SDL_AUDIODRIVER");
            savedDriver_ = previous ? previous : "";
        }
        setenv("SDL_AUDIODRIVER", driver, 1);
        StopAudio();
        StartAudio(true);
    }

    // One game frame: the log moves on and the clock advances.
    static void NextFrame() {
        PresentFrame();
        AdvanceVirtualClock(16);
    }

    Sandbox sandbox;

private:
    std::optional<std::string> savedDriver_;
};
