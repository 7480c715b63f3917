#pragma once
// Library set-up, the window, the frame and the clock.
#include <cstdint>
#include <functional>
#include <string>

// How the library runs. Window is the real game; Offscreen draws with real
// OpenGL into an invisible surface (pixel tests, screenshots); Headless has no
// video and no sound device at all and only records what the game asks for.
// Offscreen and Headless run on a virtual clock.
enum class Backend { Window, Offscreen, Headless };

// Configuration, before StartLibrary.
void SetBackend(Backend backend);
Backend GetBackend();
// 1: a window; 0: borderless fullscreen on the display the window is on.
// Also while the library runs (Alt+Enter and F11 toggle it too).
int ChangeWindowMode(int windowed);
int GetWindowMode();
int SetWindowTitle(const std::string& title);
int SetKeepRunningWhenInactive(int keepRunning);
// Puts the text on the desktop's clipboard (for pasting elsewhere); false
// without a window or when the desktop refuses it.
bool CopyToClipboard(const std::string& text);
// The window's client area outside fullscreen, in the desktop's units (the
// player may drag it to any size). Also while the library runs; in
// fullscreen it takes effect when the window comes back.
int SetWindowClientSize(int width, int height);
int GetWindowClientSize(int* width, int* height);
// The game's screen: every 2D position is in its pixels, whatever the size
// of the window, which shows it as large as it fits, centred, with black
// bars. Sets the window's size to match. Before StartLibrary only.
int SetScreenMode(int width, int height, int colourBits, int refreshRate);
int SetLogFileOutput(int enabled);
int SetUseArchives(int enabled);
int SetArchiveExtension(const std::string& extension);
// 1 (as it is at every start): the pads and the sound device start with the
// library. 0: only with StartDevices, for a game that shows its first page
// before anything else (pad support takes several milliseconds to start, the
// sound mixer's libraries tens to load; they load in the background meanwhile).
int SetDevicesAtStart(int atStart);
// Starts the pads (opening those connected) and the sound device, when not yet.
void StartDevices();

// 0 on success, -1 when the library cannot start (LibraryStartError says why:
// in a window, there must be a display to show it on). The window shows with
// the first frame presented.
int StartLibrary();
const std::string& LibraryStartError();
bool IsLibraryRunning();
// -2 is the back buffer; resets the camera to the library default.
int SetDrawTarget(int target);
// Pumps window events. Returns -1 once the window has been closed. While the
// window has lost focus (and KeepRunningWhenInactive is 0) it waits inside.
int ProcessWindowMessages();
// Clears the whole back buffer to black (the argument is the rectangle; only
// null, the whole target, is supported).
int ClearScreen(const void* rectangle);
int PresentFrame();
// Waits, pumping events.
int WaitMilliseconds(int ms);
// Millisecond tick count masked to 31 bits.
int NowMilliseconds();
// Milliseconds spent halted in ProcessWindowMessages (window inactive) since
// StartLibrary; part of what NowMilliseconds has counted.
std::int64_t HaltedMilliseconds();
// Plain sleep of the game's frame pacing.
void SleepMilliseconds(int ms);
int EndLibrary();

// The user's login name (or the machine's name when there is none), as the
// system gives it: not checked or cleaned in any way.
std::string SystemUserName();

// A modal box with one OK button (logged, never shown, when headless). The
// message also goes to standard error, shown or not.
int ShowMessageBox(const std::string& text, const std::string& caption);

// ---- For tests and tools ----
// Moves the virtual clock (Offscreen/Headless) forward.
void AdvanceVirtualClock(int ms);
// Called at the start of every ProcessWindowMessages, so a test can change
// the scripted input between frames, also inside the game's inner loops.
void SetMessageHook(std::function<void()> hook);
// Called at the end of every PresentFrame, once the frame has gone to the
// window (the start-up measurements note when the first one did).
void SetPresentHook(std::function<void()> hook);
// Makes the next ProcessWindowMessages report a closed window.
void RequestWindowClose();
// Number of PresentFrame calls since StartLibrary.
std::int64_t PresentedFrameCount();
