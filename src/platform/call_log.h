#pragma once
// A record of what the game asked the library to draw and play, frame by
// frame. Tests read it to check the order and arguments of the calls.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct LoggedCall {
    std::string name;          // e.g. "DrawImageStretched", "PlaySoundHandle"
    std::vector<double> args;  // numeric arguments in call order
    std::string text;          // text or path argument, if any
};

// A frame keeps at most this many calls; later ones go unrecorded. A tool
// that steps races without ever presenting a frame would otherwise keep every
// call it makes (about a megabyte a race). A drawn frame makes a few hundred.
constexpr std::size_t kMaxLoggedCallsPerFrame = 16384;

// On by default in the Headless backend, off otherwise.
void SetCallLogging(bool enabled);
bool IsCallLogging();
// Cheap when logging is off: nothing is built unless the call is recorded.
void LogCall(const char* name, std::initializer_list<double> args, std::string_view text = {});
void LogCall(const char* name, std::vector<double>&& args, std::string_view text = {});
// Calls made since the last PresentFrame.
const std::vector<LoggedCall>& CurrentFrameCalls();
// Calls of the frame that the last PresentFrame completed.
const std::vector<LoggedCall>& LastFrameCalls();
// Called by PresentFrame.
void EndLoggedFrame();
void ClearCallLog();
