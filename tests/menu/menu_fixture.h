#pragma once
// The whole game, headless, in a sandbox, with helpers to walk the menus.
#include <gtest/gtest.h>

#include <string>

#include "menu/scene_state.h"
#include "input/input.h"
#include "media/music.h"
#include "menu/menu.h"
#include "platform/call_log.h"
#include "platform/devices/input_devices.h"
#include "platform/system.h"
#include "race/course.h"
#include "support/headless_game.h"
#include "support/sandbox.h"

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.Start());
        menu = CMenu::GetInstance();
        input = CInput::GetInstance();
        course = CCourse::GetInstance();
        music = CMusic::GetInstance();
        ASSERT_TRUE(game.Frame());  // the title page
    }
    void TearDown() override {
        SetMessageHook(nullptr);
        game.Stop();
    }

    // One press of a key through the scene loop; the page a handler went to
    // is built by the second frame.
    void Tap(int scanCode) { game.Tap(scanCode); }
    void TapTimes(int scanCode, int times) {
        for (int i = 0; i < times; ++i) Tap(scanCode);
    }

    void OpenCoursePage() {
        Tap(kKeyEnter);
        ASSERT_EQ(sceneState, CourseSelect);
    }
    void OpenSushiPage() {
        OpenCoursePage();
        TapTimes(kKeyDown, 2);
        Tap(kKeyEnter);
        ASSERT_EQ(sceneState, SushiSelect);
    }
    void OpenKeyConfigPage() {
        Tap(kKeyDown);
        Tap(kKeyEnter);
        ASSERT_EQ(sceneState, KeyConfig);
    }

    // Presses keys for the menu alone, outside the scene loop.
    void PressTogether(std::initializer_list<int> scanCodes) {
        for (int code : scanCodes) SetScriptedKey(code, true);
        input->Update();
        menu->HandleInput();
        for (int code : scanCodes) SetScriptedKey(code, false);
        input->Update();
    }

    // Sound calls made since the last presented frame.
    static int SoundCalls() {
        int count = 0;
        for (const LoggedCall& call : CurrentFrameCalls())
            if (call.name == "PlaySoundHandle") ++count;
        return count;
    }

    Sandbox sandbox;
    HeadlessGame game;
    CMenu* menu = nullptr;
    CInput* input = nullptr;
    CCourse* course = nullptr;
    CMusic* music = nullptr;
};
