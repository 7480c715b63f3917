#pragma once
// A record of what the game asked the library to draw and play, frame by
// frame. Tests read it to check the order and arguments of the calls.
#include <string>
#include <vector>

struct LoggedCall {
    std::string name;          // e.g. "DrawImageStretched", "PlaySoundHandle"
    std::vector<double> args;  // numeric arguments in call order
    std::string text;          // text or path argument, if any
};

// On by default in the Headless backend, off otherwise.
void SetCallLogging(bool enabled);
bool IsCallLogging();
void LogCall(const char* name, std::vector<double> args, std::string text = {});
// Calls made since the last PresentFrame.
const std::vector<LoggedCall>& CurrentFrameCalls();
// Calls of the frame that the last PresentFrame completed.
const std::vector<LoggedCall>& LastFrameCalls();
// Called by PresentFrame.
void EndLoggedFrame();
void ClearCallLog();
