#include "platform/system.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/audio/mixer_library.h"
#include "platform/call_log.h"
#include "platform/files/files.h"
#include "platform/render/gl_programs.h"
#include "platform/devices/input_events.h"
#include "platform/startup_timeline.h"
#include "platform/subsystems.h"

namespace {
constexpr int kLargestHeapBlock = 256 * 1024;
struct SystemState {
    Backend backend = Backend::Window;
    bool running = false;
    bool hasGpu = false;
    bool closed = false;
    bool closeRequested = false;
    bool focusLost = false;
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    std::uint64_t virtualMs = 0;
    std::uint64_t haltedMs = 0;  // time spent halted while the window was inactive
    std::function<void()> messageHook;
    std::function<void()> presentHook;
    std::int64_t presentedFrames = 0;
    Uint64 pointerMovedMs = 0;
    bool pointerShown = true;
    bool windowShown = false;  // the window is shown with its first frame
    bool devicesStarted = false;
    std::string startError;
};

SystemState& State() {
    static SystemState state;
    return state;
}

bool UsesVirtualClock() { return State().backend != Backend::Window; }

constexpr int kSmallestWindow[2] = {320, 200};
// The mouse pointer hides after this long without moving.
constexpr Uint64 kPointerIdleMs = 2000;

bool WindowIsFullscreen() {
    const SystemState& s = State();
    return s.window && (SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// The window's size as the player last left it outside fullscreen, and the
// screen fitted to its drawable area.
void FollowWindowSize() {
    SystemState& s = State();
    if (!s.window) return;
    if (!WindowIsFullscreen()) SDL_GetWindowSize(s.window, &Config().windowWidth, &Config().windowHeight);
    if (s.hasGpu) RendererFollowWindow(s.window);
}

void ApplyWindowMode() {
    SystemState& s = State();
    if (!s.window) return;
    const LibraryConfig& config = Config();
    SDL_SetWindowFullscreen(s.window, config.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Back in a window: the size asked for while it was fullscreen.
    if (config.windowed) SDL_SetWindowSize(s.window, config.windowWidth, config.windowHeight);
    FollowWindowSize();
    if (s.hasGpu) RendererForgetScreen();
}

// Hidden in fullscreen, and in a window once it has rested a while.
void UpdatePointer() {
    SystemState& s = State();
    if (s.backend != Backend::Window || !s.window) return;
    const bool shown = Config().windowed && SDL_GetTicks64() - s.pointerMovedMs < kPointerIdleMs;
    if (shown == s.pointerShown) return;
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    s.pointerShown = shown;
}

std::uint64_t Ticks() { return UsesVirtualClock() ? State().virtualMs : SDL_GetTicks64(); }

// How often the halted game looks for its window coming back (or, on the
// virtual clock, lets a test's message hook change things).
constexpr int kHaltPollMs = 100;

bool CreateWindowAndContext() {
    SystemState& s = State();
    const LibraryConfig& config = Config();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Sizes are in the desktop's units; on a scaled (HiDPI) desktop the
    // drawable area has more pixels than that, and the screen is drawn at them.
    // Hidden until its first frame: a start that fails after this (a replay
    // that cannot be watched, a network game that cannot start) shows no
    // window at all, and none stands black while the media load.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (!config.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                config.windowWidth, config.windowHeight, flags);
    if (!s.window) return false;
    MarkStartup("window made");
    SDL_SetWindowMinimumSize(s.window, kSmallestWindow[0], kSmallestWindow[1]);
    s.glContext = SDL_GL_CreateContext(s.window);
    if (!s.glContext) return false;
    SDL_GL_MakeCurrent(s.window, s.glContext);
    // The game paces itself; vsync would fight its sleeps.
    SDL_GL_SetSwapInterval(0);
    MarkStartup("OpenGL context made");
    // The game in its window keeps its shader programs beside the player's
    // settings, so later starts skip compiling them.
    if (s.backend == Backend::Window) KeepProgramsIn(PlayerFilePath("Data/Config"));
    if (!StartRenderer(s.window, config.screenWidth, config.screenHeight)) return false;
    s.hasGpu = true;
    return true;
}

// How long an X server may refuse the game before it gives up: one that has
// just started, or is starting over after its last client left, refuses
// connections for a moment.
constexpr Uint64 kDisplayPatienceMs = 3000;
constexpr Uint32 kDisplayRetryMs = 100;

std::string EnvironmentValue(const char* name) {
    const char* value = SDL_getenv(name);
    return value ? value : "";
}

// Video on a display the player can see. Left to itself SDL falls back on a
// driver that shows nothing, and the game would run unseen; a driver the
// player names in SDL_VIDEODRIVER is taken as asked.
bool StartVideo() {
    SystemState& s = State();
    const std::string asked = EnvironmentValue("SDL_VIDEODRIVER");
    if (!asked.empty()) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        s.startError = "the video driver '" + asked + "' cannot start (" + SDL_GetError() + ")";
        return false;
    }
    const std::string x11 = EnvironmentValue("DISPLAY"), wayland = EnvironmentValue("WAYLAND_DISPLAY");
    if (x11.empty() && wayland.empty()) {
        s.startError = "there is no display to open the window on (DISPLAY is not set)";
        return false;
    }
    // X first, as SDL itself prefers; Wayland when there is no X or it never answers.
    const Uint64 giveUp = SDL_GetTicks64() + kDisplayPatienceMs;
    bool started = false;
    for (const auto& [driver, name] : {std::pair{"x11", x11}, std::pair{"wayland", wayland}}) {
        if (name.empty() || started) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        while (!started && SDL_GetTicks64() < giveUp) {
            SDL_Delay(kDisplayRetryMs);
            started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        if (!started && s.startError.empty())
            s.startError = "the display \"" + name + "\" cannot be opened (" + SDL_GetError() + ")";
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started) s.startError.clear();
    return started;
}

void DestroyWindowAndContext() {
    SystemState& s = State();
    if (s.hasGpu) StopRenderer();
    s.hasGpu = false;
    if (s.glContext) SDL_GL_DeleteContext(s.glContext);
    s.glContext = nullptr;
    if (s.window) SDL_DestroyWindow(s.window);
    s.window = nullptr;
}

// Events after which the window may no longer show the last frame drawn.
bool WindowContentLost(Uint8 windowEvent) {
    switch (windowEvent) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            return true;
        default:
            return false;
    }
}

void HandleEvent(const SDL_Event& event) {
    SystemState& s = State();
    switch (event.type) {
        case SDL_QUIT:
            s.closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.focusLost = true;
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.focusLost = false;
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) s.closed = true;
            if (WindowContentLost(event.window.event)) {
                FollowWindowSize();
                RendererForgetScreen();
            }
            break;
        case SDL_MOUSEMOTION:
            s.pointerMovedMs = SDL_GetTicks64();
            break;
        case SDL_KEYDOWN:
            if (IsFullscreenShortcut(event.key)) ChangeWindowMode(Config().windowed ? 0 : 1);
            HandleDeviceEvent(event);
            break;
        default:
            HandleDeviceEvent(event);
            break;
    }
}

void PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
    UpdatePointer();
}

// A window that has lost focus halts the game here until it is back. The time
// spent here is kept, so the game can leave it out of its race times. On the
// virtual clock only a test's message hook can bring the window back, so
// without one nothing halts.
void HaltWhileInactive() {
    SystemState& s = State();
    if (Config().keepRunningWhenInactive) return;
    const bool virtualClock = UsesVirtualClock();
    if (virtualClock && !s.messageHook) return;
    const std::uint64_t start = Ticks();
    while (!s.closed && s.focusLost) {
        if (virtualClock) {
            s.virtualMs += kHaltPollMs;
            s.messageHook();
            if (s.closeRequested) s.closed = true;
            PumpEvents();
        } else {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, kHaltPollMs)) HandleEvent(event);
        }
    }
    s.haltedMs += Ticks() - start;
}
}  // namespace

LibraryConfig& Config() {
    static LibraryConfig config;
    return config;
}

bool HasGpu() { return State().hasGpu; }

void SetBackend(Backend backend) { State().backend = backend; }
Backend GetBackend() { return State().backend; }

int ChangeWindowMode(int windowed) {
    Config().windowed = windowed != 0;
    ApplyWindowMode();
    return 0;
}
int GetWindowMode() { return Config().windowed ? 1 : 0; }
int SetWindowTitle(const std::string& title) {
    Config().title = title;
    if (State().window) SDL_SetWindowTitle(State().window, title.c_str());
    return 0;
}
bool CopyToClipboard(const std::string& text) {
    if (IsCallLogging()) LogCall("CopyToClipboard", {}, text);
    // The clipboard belongs to the window's video system: none without a window.
    return State().window && SDL_SetClipboardText(text.c_str()) == 0;
}
int SetKeepRunningWhenInactive(int keepRunning) {
    Config().keepRunningWhenInactive = keepRunning != 0;
    return 0;
}
int SetWindowClientSize(int width, int height) {
    if (width <= 0 || height <= 0) return -1;
    // The window never gets smaller than this: the size kept is the one it has.
    Config().windowWidth = std::max(width, kSmallestWindow[0]);
    Config().windowHeight = std::max(height, kSmallestWindow[1]);
    width = Config().windowWidth;
    height = Config().windowHeight;
    SystemState& s = State();
    // In fullscreen the size waits for the window to come back.
    if (s.window && !WindowIsFullscreen()) {
        SDL_SetWindowSize(s.window, width, height);
        FollowWindowSize();
    }
    return 0;
}
int GetWindowClientSize(int* width, int* height) {
    if (width) *width = Config().windowWidth;
    if (height) *height = Config().windowHeight;
    return 0;
}
int SetScreenMode(int width, int height, int /*colourBits*/, int /*refreshRate*/) {
    // Colour depth and refresh rate are the desktop's in a window; the game
    // paces itself to 60 frames per second. The screen's size is fixed once
    // the library runs; the window starts at the same size.
    if (width <= 0 || height <= 0 || State().running) return -1;
    Config().screenWidth = width;
    Config().screenHeight = height;
    return SetWindowClientSize(width, height);
}
int SetLogFileOutput(int /*enabled*/) { return 0; }
int SetUseArchives(int enabled) {
    Config().useArchives = enabled != 0;
    return 0;
}
int SetArchiveExtension(const std::string& extension) {
    Config().archiveExtension = extension;
    return 0;
}

int SetDevicesAtStart(int atStart) {
    Config().devicesAtStart = atStart != 0;
    return 0;
}

void StartDevices() {
    SystemState& s = State();
    if (!s.running || s.devicesStarted) return;
    s.devicesStarted = true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0)
        OpenConnectedPads();
    else
        SDL_Log("Pads cannot be used: %s", SDL_GetError());
    StartAudio(s.backend == Backend::Window);
}

int StartLibrary() {
    SystemState& s = State();
    if (s.running) return 0;
    s.closed = s.closeRequested = s.focusLost = false;
    s.presentedFrames = 0;
    s.virtualMs = 0;
    s.pointerShown = true;
    s.windowShown = false;
    s.startError.clear();

    s.haltedMs = 0;
    SetCallLogging(s.backend == Backend::Headless);
    ClearCallLog();

    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Face buttons by position (south, east, ...), not by the letters printed on them.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    const bool devices = Config().devicesAtStart;
    s.devicesStarted = devices;
    Uint32 subsystems = SDL_INIT_EVENTS;
    if (devices) subsystems |= SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
    if (s.backend == Backend::Offscreen) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        subsystems |= SDL_INIT_VIDEO;
    }
    MarkStartup("library starting");
    // Pictures' pixels are large and held only briefly (decoded, prepared,
    // uploaded): a fixed threshold keeps every such block mapped on its own,
    // so it goes back to the system when freed instead of swelling the heap.
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    // The sound mixer's libraries load on another thread. When sound comes
    // later, only once the first frame is shown (PresentFrame): the window's
    // libraries load meanwhile, one at a time.
    if (devices) OpenMixerLibraryAhead();
    // The media first: the first page's pictures are read while the window opens.
    StartMediaFiles(Config().useArchives, Config().archiveExtension);
    if (s.backend != Backend::Headless) {
        ReadPicturesEarly();
        ReadSystemFontsEarly();
    }
    // What was started before a part that failed is stopped again.
    const auto giveUp = [] {
        ReleaseAllImages();
        StopMediaFiles();
        SDL_Quit();
        return -1;
    };
    if (SDL_Init(subsystems) != 0) {
        s.startError = SDL_GetError();
        return giveUp();
    }
    if (s.backend == Backend::Window && !StartVideo()) return giveUp();
    MarkStartup("video started");
    s.pointerMovedMs = SDL_GetTicks64();

    if (s.backend != Backend::Headless && !CreateWindowAndContext()) {
        if (s.startError.empty()) s.startError = std::string("the window cannot be opened (") + SDL_GetError() + ")";
        DestroyWindowAndContext();
        return giveUp();
    }
    MarkStartup("window and OpenGL context");
    if (devices) StartAudio(s.backend == Backend::Window);
    StartText();
    StartInputDevices(s.backend == Backend::Window);
    MarkStartup("text and input devices");
    s.running = true;
    return 0;
}

bool IsLibraryRunning() { return State().running; }

const std::string& LibraryStartError() { return State().startError; }

int SetDrawTarget(int target) {
    if (target != -2) return -1;
    ResetCameraToDefault();
    return 0;
}

int ProcessWindowMessages() {
    SystemState& s = State();
    if (!s.running) return -1;
    if (s.messageHook) s.messageHook();
    if (s.closeRequested) s.closed = true;
    PumpEvents();
    HaltWhileInactive();
    return s.closed ? -1 : 0;
}

int ClearScreen(const void* rectangle) {
    if (rectangle != nullptr) return -1;
    if (IsCallLogging()) LogCall("ClearScreen", {});
    if (State().hasGpu) RendererClear();
    return 0;
}

int PresentFrame() {
    SystemState& s = State();
    if (!s.running) return -1;
    if (IsCallLogging()) LogCall("PresentFrame", {});
    if (s.backend == Backend::Window && s.window && !s.windowShown) {
        SDL_ShowWindow(s.window);
        s.windowShown = true;
    }
    const bool first = s.presentedFrames == 0;
    if (first) MarkStartup("first frame recorded, window shown");
    if (s.hasGpu && RendererPresent()) {
        if (first) MarkStartup("first frame sent to OpenGL");
        SDL_GL_SwapWindow(s.window);
    }
    // The sound mixer's libraries load while the game goes on to what the
    // first page does not draw; before the first frame their loading would
    // hold the dynamic loader's lock against the GL's first look-ups.
    if (first && !s.devicesStarted) OpenMixerLibraryAhead();
    EndLoggedFrame();
    ++s.presentedFrames;
    if (s.presentHook) s.presentHook();
    return 0;
}

int WaitMilliseconds(int ms) {
    if (ms <= 0) return 0;
    if (UsesVirtualClock()) {
        State().virtualMs += static_cast<std::uint64_t>(ms);
        PumpEvents();
        return 0;
    }
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(ms);
    while (SDL_GetTicks64() < end) {
        PumpEvents();
        const Uint64 now = SDL_GetTicks64();
        if (now < end) SDL_Delay(static_cast<Uint32>(end - now < 5 ? end - now : 5));
    }
    return 0;
}

int NowMilliseconds() { return static_cast<int>(Ticks() & 0x7fffffffu); }

std::int64_t HaltedMilliseconds() { return static_cast<std::int64_t>(State().haltedMs); }

void SleepMilliseconds(int ms) {
    if (ms <= 0) return;
    if (UsesVirtualClock()) {
        State().virtualMs += static_cast<std::uint64_t>(ms);
        return;
    }
    SDL_Delay(static_cast<Uint32>(ms));
}

int EndLibrary() {
    SystemState& s = State();
    if (!s.running) return -1;
    ReleaseAllModels();
    ReleaseAllImages();
    StopText();
    StopAudio();
    StopInputDevices();
    DestroyWindowAndContext();
    StopMediaFiles();
    SDL_Quit();
    s.running = false;
    Config().devicesAtStart = true;
    return 0;
}

int ShowMessageBox(const std::string& text, const std::string& caption) {
    LogCall("ShowMessageBox", {}, text);
    // Also on standard error: where no box can be shown, the message is not lost.
    std::fprintf(stderr, "%s%s%s\n", caption.c_str(), caption.empty() ? "" : ": ", text.c_str());
    if (State().backend != Backend::Window) return 0;
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption.c_str(), text.c_str(), State().window);
}

void AdvanceVirtualClock(int ms) {
    if (ms > 0) State().virtualMs += static_cast<std::uint64_t>(ms);
}
void SetMessageHook(std::function<void()> hook) { State().messageHook = std::move(hook); }
void SetPresentHook(std::function<void()> hook) { State().presentHook = std::move(hook); }
void RequestWindowClose() { State().closeRequested = true; }
std::int64_t PresentedFrameCount() { return State().presentedFrames; }
