#pragma once
// Where start-up goes: marks taken as the game comes up, each with the time
// since the process started and the memory it holds then. Taking a mark costs
// a clock read and a small file read; the marks are printed only when asked
// (--profile-startup).
#include <string>

// Notes that start-up has reached `what` (a literal: it is kept, not copied).
void MarkStartup(const char* what);
// The marks so far, one line each: milliseconds since the process started,
// the processor time all its threads have used by then, resident memory, of it the game's own (anonymous) memory, the bytes the
// textures take, and what was reached.
std::string StartupTimelineText();
// Milliseconds from the process's start to now.
double MillisecondsSinceProcessStart();
