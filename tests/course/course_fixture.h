#pragma once
// A course service on the headless library, inside a sandbox holding the
// game's media, for loading course files and best laps.
#include <gtest/gtest.h>

#include <memory>

#include "platform/system.h"
#include "race/course.h"
#include "support/sandbox.h"

class CourseServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetBackend(Backend::Headless);
        ASSERT_EQ(StartLibrary(), 0);
        course = CCourse::Create();
    }
    void TearDown() override {
        CCourse::Destroy();
        EndLibrary();
    }

    Sandbox sandbox;
    CCourse* course = nullptr;
};
