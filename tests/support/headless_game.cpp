/*
 * Drives the game's startup, frames and shutdown from a test. running_ drops when the scene loop
 * ends, but started_ stays set until Stop, so a game that ended by itself is still shut down.
 */
#include "support/headless_game.h"

#include "app/game.h"
#include "platform/devices/input_devices.h"
#include "platform/system.h"

HeadlessGame::HeadlessGame() {
    SetBackend(Backend::Headless);
    ClearScriptedKeys();
}

HeadlessGame::~HeadlessGame() { Stop(); }

bool HeadlessGame::Start(const DisplaySettings& display) {
    started_ = running_ = GameStartup(display) == 0;
    return running_;
}

bool HeadlessGame::Frame() {
    if (!running_) return false;
    if (!GameShouldContinue() || !GameFrame()) running_ = false;
    return running_;
}

int HeadlessGame::RunFrames(int n) {
    int ran = 0;
    while (ran < n && Frame()) ++ran;
    return ran;
}

void HeadlessGame::Stop() {
    if (!started_) return;
    GameShutdown();
    started_ = running_ = false;
    ClearScriptedKeys();
}

void HeadlessGame::Hold(int scanCode) { SetScriptedKey(scanCode, true); }
void HeadlessGame::Release(int scanCode) { SetScriptedKey(scanCode, false); }

// Two frames, so that one runs with the key down and the next with it up.
void HeadlessGame::Tap(int scanCode) {
    Hold(scanCode);
    Frame();
    Release(scanCode);
    Frame();
}

// The :: picks the free function; without it this would call itself.
const std::vector<LoggedCall>& HeadlessGame::LastFrameCalls() const { return ::LastFrameCalls(); }
