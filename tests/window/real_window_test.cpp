// The shipped game in a real window: an X server of its own (Xvfb), real key
// presses (xdotool), screenshots of the window (ImageMagick).
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/sandbox.h"

extern char** environ;

namespace {
using namespace std::chrono_literals;

std::string Shell(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return output;
}

bool HaveTool(const char* tool) { return !Shell(std::string("command -v ") + tool).empty(); }

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> argv, envp;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Waits for a child; the exit status, or -1 when it did not end in time.
int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(50ms);
    }
    return -1;
}

// An X server of our own for the length of the test; started later when
// asked, on the display number chosen now.
class VirtualDisplay {
public:
    explicit VirtualDisplay(bool startNow = true) {
        for (int number = 90 + getpid() % 50; number < 200 && name_.empty(); ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(socket) || std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            name_ = std::string(":").append(std::to_string(number));
            socket_ = socket;
        }
        if (startNow) Start();
    }
    void Start() {
        if (name_.empty() || pid_ > 0) return;
        pid_ = Spawn({"Xvfb", name_, "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {});
        for (int i = 0; i < 100 && !std::filesystem::exists(socket_); ++i) std::this_thread::sleep_for(50ms);
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        WaitForExit(pid_, 5000ms);
    }
    bool Ready() const { return pid_ > 0; }
    const std::string& Name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_, socket_;
};

struct Pixel {
    int r, g, b;
};

// Counts the pixels of a colour (within a tolerance) in a band of the
// window's rows. The screen is read, not the window: an OpenGL window's own
// contents read back black from the X server.
int CountPixels(const std::string& display, const std::string& window, int top, int bottom, Pixel colour) {
    int left = 0, windowTop = 0;
    const std::string geometry = Shell("DISPLAY=" + display + " xdotool getwindowgeometry --shell " + window);
    sscanf(geometry.c_str(), "WINDOW=%*d\nX=%d\nY=%d", &left, &windowTop);
    const std::string file =
        (std::filesystem::temp_directory_path() / ("zarnetto-shot-" + std::to_string(getpid()) + ".txt")).string();
    Shell("DISPLAY=" + display + " import -window root -crop 960x" + std::to_string(bottom - top) + "+" +
          std::to_string(left) + "+" + std::to_string(windowTop + top) + " -depth 8 txt:" + file);
    int count = 0;
    if (FILE* in = fopen(file.c_str(), "r")) {
        char line[512];
        while (fgets(line, sizeof line, in)) {
            int x, y, r, g, b;
            if (sscanf(line, "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &b) == 5 && std::abs(r - colour.r) < 40 &&
                std::abs(g - colour.g) < 40 && std::abs(b - colour.b) < 40)
                ++count;
        }
        fclose(in);
    }
    std::filesystem::remove(file);
    return count;
}

// Polls the screen until the band shows enough pixels of the colour.
bool WaitForPixels(const std::string& display, const std::string& window, int top, int bottom, Pixel colour,
                   std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        if (CountPixels(display, window, top, bottom, colour) > 50) return true;
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

void PressKey(const std::string& display, const std::string& key) {
    // Held for a few frames, as a player would: the game polls once a frame.
    Shell("DISPLAY=" + display + " xdotool keydown " + key);
    std::this_thread::sleep_for(300ms);
    Shell("DISPLAY=" + display + " xdotool keyup " + key);
}
}  // namespace

// The game started on an X server of its own, its window found and focused.
class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
        display_ = std::make_unique<VirtualDisplay>();
        ASSERT_TRUE(display_->Ready());
    }

    void StartGame(std::vector<std::string> options) {
        LaunchGame(std::move(options));
        FindWindow();
    }
    void LaunchGame(std::vector<std::string> options) {
        options.insert(options.begin(), ZARNETTO_GAME_BINARY);
        game_ = Spawn(options, {"DISPLAY=" + Display(), "SDL_AUDIODRIVER=dummy"});
        ASSERT_GT(game_, 0);
    }
    void FindWindow() {
        window_ = Shell("DISPLAY=" + Display() +
                        " timeout 20 xdotool search --sync --onlyvisible --name '^Zarnetto$' | head -1");
        ASSERT_FALSE(window_.empty()) << "no window titled Zarnetto";
        Shell("DISPLAY=" + Display() + " xdotool windowfocus --sync " + window_);
    }
    bool WindowShown() const {
        return !Shell("DISPLAY=" + Display() + " xdotool search --onlyvisible --name '^Zarnetto$'").empty();
    }

    // A game a failed test left running is ended.
    void TearDown() override {
        if (game_ <= 0) return;
        kill(game_, SIGKILL);
        waitpid(game_, nullptr, 0);
    }

    // Escape, and the game's exit status.
    int QuitWithEscape() {
        PressKey(Display(), "Escape");
        const int status = WaitForExit(game_, 10000ms);
        if (status == -1) {
            kill(game_, SIGKILL);
            waitpid(game_, nullptr, 0);
        }
        game_ = -1;
        return status;
    }

    const std::string& Display() const { return display_->Name(); }

    std::unique_ptr<VirtualDisplay> display_;
    Sandbox sandbox_;
    pid_t game_ = -1;
    std::string window_;
};

TEST_F(RealWindow, TitleToCourseSelectionAndQuitWithEscape) {
    StartGame({});

    // The title page: "ゲーム開始" is selected, so it shows in yellow.
    const Pixel yellow{255, 255, 0}, pink{255, 128, 255};
    EXPECT_TRUE(WaitForPixels(Display(), window_, 395, 435, yellow, 20000ms)) << "no title page";
    // The libraries that ask a home router for a port are opened when a game
    // is hosted, not with the program.
    std::ifstream mapsFile("/proc/" + std::to_string(game_) + "/maps");
    const std::string maps{std::istreambuf_iterator<char>(mapsFile), {}};
    EXPECT_NE(maps.find("libSDL2"), std::string::npos) << "the game's memory map cannot be read";
    for (const char* library : {"libminiupnpc", "libnatpmp"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded at the title page";

    PressKey(Display(), "Return");
    // The course page: its pink heading.
    EXPECT_TRUE(WaitForPixels(Display(), window_, 45, 90, pink, 20000ms)) << "no course page";

    EXPECT_EQ(QuitWithEscape(), 0);
    EXPECT_EQ(sandbox_.ReadFile("Data/Config/KeyConfig.cfg"),
              "0 44 45 17 31 30 32 1 2\n0 47 48 20 34 33 35 1 2\n0 50 51 23 37 36 38 1 2\n0 53 43 145 146 39 27 1 2");
    EXPECT_FALSE(sandbox_.Exists("Data/Config/Display.cfg")) << "the window was left as it opened";
}

TEST_F(RealWindow, TheScreenScalesWithTheWindowAndAResizeIsKept) {
    // The whole 1280 x 800 screen of the display: the title at 4/3 of its size.
    StartGame({"--window", "1280x800"});
    const Pixel yellow{255, 255, 0};
    EXPECT_TRUE(WaitForPixels(Display(), window_, 527, 580, yellow, 20000ms)) << "no scaled title page";

    // Dragged to the game's own size, the title is drawn there at once.
    Shell("DISPLAY=" + Display() + " xdotool windowsize --sync " + window_ + " 960 600");
    EXPECT_TRUE(WaitForPixels(Display(), window_, 395, 435, yellow, 20000ms)) << "the title did not follow";

    EXPECT_EQ(QuitWithEscape(), 0);
    EXPECT_EQ(sandbox_.ReadFile("Data/Config/Display.cfg"), "window 960 600\n");
}

// A display that is not there is said plainly, and the game ends: it never
// runs on unseen.
TEST(NoDisplay, TheGameSaysSoAndEnds) {
    Sandbox sandbox;
    const struct {
        const char* situation;
        std::vector<std::string> environment;
        const char* said;
    } cases[] = {
        {"DISPLAY not set", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, "there is no display"},
        {"no X server there", {"DISPLAY=:199", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, "\":199\" cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        std::vector<std::string> environment = c.environment;
        environment.push_back("SDL_AUDIODRIVER=dummy");
        const ProcessResult run = RunProcess({ZARNETTO_GAME_BINARY}, {"", environment}, 30s);
        EXPECT_EQ(run.status, 1) << run.errors;
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    }
    EXPECT_FALSE(sandbox.Exists("Data/Config/Display.cfg"));

    // What the command line asks for is checked before the display is looked for.
    sandbox.WriteFile("junk.zrp", "ZRPL junk");
    const struct {
        std::vector<std::string> arguments;
        const char* said;
    } lines[] = {
        {{ZARNETTO_GAME_BINARY, "--replay", "junk.zrp"}, "junk.zrp: the replay file is damaged"},
        {{ZARNETTO_GAME_BINARY, "--join", "2001:db8::1"}, "network games run over IPv4"},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(line.arguments[1]);
        const ProcessResult run = RunProcess(line.arguments, {"", {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}}, 30s);
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_NE(run.errors.find(line.said), std::string::npos) << run.errors;
    }
}

// An X server that refuses the game for a moment (it is still starting, or
// starting over after its last client left) gets the window once it answers.
TEST_F(RealWindow, AnXServerThatAnswersLateStillGetsTheWindow) {
    display_.reset();
    display_ = std::make_unique<VirtualDisplay>(false);
    LaunchGame({});
    std::this_thread::sleep_for(600ms);
    display_->Start();
    ASSERT_TRUE(display_->Ready());
    FindWindow();
    EXPECT_EQ(QuitWithEscape(), 0);
}

// A command line the game cannot follow is told without a window ever showing.
TEST_F(RealWindow, ACommandLineThatCannotBeFollowedShowsNoWindow) {
    sandbox_.WriteFile("junk.zrp", "ZRPL junk");
    const struct {
        std::vector<std::string> options;
        const char* said;
    } cases[] = {
        {{"--replay", "junk.zrp"}, "junk.zrp: the replay file is damaged"},
        {{"--join", "2001:db8::1"}, "network games run over IPv4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[1]);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.begin(), ZARNETTO_GAME_BINARY);
        ChildProcess game(arguments, {"", {"DISPLAY=" + Display(), "SDL_AUDIODRIVER=dummy"}});
        ASSERT_TRUE(game.Started());
        bool shown = false;
        int status = -1;
        for (int polls = 0; polls < 1000 && status == -1; ++polls) {
            shown = shown || WindowShown();
            status = game.Poll();
        }
        EXPECT_FALSE(shown);
        EXPECT_EQ(status, 2);
        EXPECT_NE(game.Errors().find(c.said), std::string::npos) << game.Errors();
    }
}
