// The window's own keys and sizes, with the offscreen window standing in for
// a real one.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>

#include "offscreen_fixture.h"
#include "platform/devices/input_devices.h"
#include "platform/system.h"

namespace {
constexpr int kEnterCode = 0x1C;

// Sends one key event through SDL's queue and has it handled before returning, so a test can check
// the effect on the next line. This does not touch the scripted keys that GameSeesEnter reads.
void Key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, Uint16 mod) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
    ProcessWindowMessages();
}

bool GameSeesEnter() {
    std::uint8_t keys[256] = {};
    ReadKeyboardState(keys);
    return keys[kEnterCode] != 0;
}
}  // namespace

using WindowModes = OffscreenScreen;

TEST_F(WindowModes, AltEnterAndF11ToggleFullscreenAndTheirEnterNeverReachesTheGame) {
    ASSERT_EQ(GetWindowMode(), 1);
    // Since the scripted key stays down, Enter can only vanish from the game's view because the
    // window's key handling hides it.
    SetScriptedKey(kEnterCode, true);  // Enter held down throughout
    Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
    EXPECT_EQ(GetWindowMode(), 0);
    EXPECT_FALSE(GameSeesEnter()) << "the Enter of Alt+Enter would confirm a menu item";
    // The release carries no Alt, as when Alt is let go first, and must still end the hiding;
    // Enter shows again because the scripted key is still down.
    Key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN, 0);
    EXPECT_TRUE(GameSeesEnter());

    Key(SDL_KEYDOWN, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT);
    EXPECT_EQ(GetWindowMode(), 1);
    Key(SDL_KEYUP, SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 0);

    Key(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11, 0);
    EXPECT_EQ(GetWindowMode(), 0);
    Key(SDL_KEYUP, SDLK_F11, SDL_SCANCODE_F11, 0);
    Key(SDL_KEYDOWN, SDLK_F11, SDL_SCANCODE_F11, 0);
    EXPECT_EQ(GetWindowMode(), 1);

    // Enter alone is the menus' key and leaves the window alone.
    Key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN, 0);
    EXPECT_EQ(GetWindowMode(), 1);
    // Also shows that the keypad Enter's release ended its own hiding.
    EXPECT_TRUE(GameSeesEnter());
    ClearScriptedKeys();
}

TEST_F(WindowModes, TheWindowSizeWaitsOutFullscreen) {
    int width = 0, height = 0;
    GetWindowClientSize(&width, &height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 600);
    ChangeWindowMode(0);
    // In fullscreen (mode 0) the new size is accepted and reported at once, and it must still be
    // there after the return to a window (mode 1).
    ASSERT_EQ(SetWindowClientSize(800, 500), 0);
    GetWindowClientSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 500);
    ChangeWindowMode(1);
    GetWindowClientSize(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 500);
    // A side of zero is refused.
    EXPECT_EQ(SetWindowClientSize(0, 500), -1);
    EXPECT_EQ(SetScreenMode(1280, 800, 32, 60), -1) << "the screen's size is fixed while the library runs";
}
