#pragma once
// Runs the whole game with the headless library: no window, no sound device,
// a virtual clock, and keys held or released by the test between frames.
#include <vector>

#include "app/display_settings.h"
#include "platform/call_log.h"

class HeadlessGame {
public:
    HeadlessGame();
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Starts the library and the services. False when the library failed.
    bool Start(const DisplaySettings& display = DisplaySettings{});
    // Runs one frame of the scene loop, as the entry routine does. False once
    // the loop has ended (window closed, Quit, or Escape in this frame).
    bool Frame();
    // Runs up to n frames; returns how many ran before the loop ended.
    int RunFrames(int n);
    // Shuts the game down (also done by the destructor).
    void Stop();

    void Hold(int scanCode);
    void Release(int scanCode);
    // Holds the key for one frame, then releases it and runs one more frame.
    void Tap(int scanCode);
    bool Running() const { return running_; }
    const std::vector<LoggedCall>& LastFrameCalls() const;

private:
    bool running_ = false;
    bool started_ = false;
};
