// Plays the game headless for a long time with random menu input and
// autopiloted racers: every menu, many races, some left with Delete. Reports
// what ran and how memory behaved.
//   zarnetto_soak [frames] [seed]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/game.h"
#include "menu/scene_state.h"
#include "autopilot.h"
#include "media_folder.h"
#include "input/input_action.h"
#include "menu/menu.h"
#include "platform/devices/input_devices.h"
#include "platform/system.h"
#include "race/course.h"

namespace fs = std::filesystem;

namespace {
long ReadStatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

struct Player {
    std::mt19937 random;
    int heldKey = -1;
    int holdLeft = 0;
    bool leaving = false;

    // Menu keys: mostly confirm and move, sometimes go back; never Escape,
    // and "ゲーム終了" only rarely, so that most of the time goes to racing.
    void PressMenuKey() {
        static const int keys[] = {kKeyEnter, kKeyEnter, kKeyEnter, kKeyDown, kKeyUp, kKeyLeft, kKeyRight, kKeyRight, kKeyBackSpace};
        Release();
        heldKey = keys[std::uniform_int_distribution<int>(0, 8)(random)];
        const CMenu* menu = CMenu::GetInstance();
        const bool onQuit = sceneState == Title && menu && menu->cursor == 4;
        if (onQuit && random() % 50 != 0) heldKey = kKeyUp;
        if (sceneState == Title && heldKey == kKeyBackSpace) heldKey = kKeyDown;
        // The soak plays on this machine: it never opens a network game.
        if (sceneState == NetworkMenu || sceneState == CodeEntry) heldKey = kKeyBackSpace;
        // A key held for a few frames, as a person presses it.
        holdLeft = std::uniform_int_distribution<int>(2, 6)(random);
        SetScriptedKey(heldKey, true);
    }
    void Release() {
        if (heldKey >= 0) SetScriptedKey(heldKey, false);
        heldKey = -1;
    }
    void Step() {
        if (holdLeft > 0 && --holdLeft == 0) Release();
    }
};
}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 200000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1;
    const fs::path repo = fs::absolute(fs::path(argv[0])).parent_path().parent_path();
    const fs::path source = fs::exists(repo / "Data/Graphic") ? repo : fs::current_path();
    const fs::path work = MakeMediaFolder(source, "zarnetto-soak");
    if (work.empty()) return 2;
    fs::current_path(work);

    SetBackend(Backend::Headless);
    Player player{std::mt19937(seed)};
    // The key configuration page waits for a key (or a pad button) in its own
    // loop: keep pressing things until it has one.
    SetMessageHook([&] {
        if (sceneState != KeyConfig || player.random() % 4 != 0) return;
        player.PressMenuKey();
        PadState pad;
        pad.buttons[player.random() % 32] = 0x80;
        for (int p = 1; p <= 4; ++p) SetScriptedPad(p, pad);
    });

    long raceFrames = 0;
    long frame = 0, racesFinished = 0, racesLeft = 0, restarts = 0;
    long rssAfterFirstRace = 0, rssAfterLastRace = 0;
    int previousState = -1;
    long framesInState[Quit + 1] = {};
    bool started = false;
    while (frame < frames) {
        if (!started) {
            if (GameStartup() != 0) return 1;
            started = true;
        }
        const int state = sceneState;
        if (state >= RaceSetup && state <= RaceFinished) {
            player.Release();
            for (int seat = 0; seat < kSeatCount; ++seat) SteerSeatWithAutopilot(seat);
            // Now and then the players give up and hold Delete; a race that drags
            // on (an autopilot stuck behind a wall) is always given up.
            ++raceFrames;
            if (state == Racing && !player.leaving && (player.random() % 8000 == 0 || raceFrames > 12000))
                player.leaving = true;
            SetScriptedKey(kKeyDelete, player.leaving);
        } else {
            ReleaseAutopilotPads();
            player.leaving = false;
            raceFrames = 0;
            SetScriptedKey(kKeyDelete, false);
            if (player.heldKey < 0 && player.random() % 12 == 0) player.PressMenuKey();
        }
        player.Step();

        if (!GameShouldContinue() || !GameFrame()) {
            // Someone chose "ゲーム終了": start the game again.
            GameShutdown();
            started = false;
            ++restarts;
        }
        ++frame;
        if (sceneState >= 0 && sceneState <= Quit) ++framesInState[sceneState];
        if (sceneState != previousState) {
            if (sceneState == ResultSetup) ++racesFinished;
            if (previousState == Racing && sceneState == CourseSelectSetup) ++racesLeft;
            if ((sceneState == ResultSetup || (previousState == Racing && sceneState == CourseSelectSetup))) {
                rssAfterLastRace = ReadStatusKilobytes("VmRSS:");
                if (racesFinished + racesLeft == 1) rssAfterFirstRace = rssAfterLastRace;
            }
            previousState = sceneState;
        }
    }
    if (started) GameShutdown();
    fs::current_path(source);
    fs::remove_all(work);

    std::printf("frames run:            %ld\n", frame);
    std::printf("races finished:        %ld\n", racesFinished);
    std::printf("races left with Delete: %ld\n", racesLeft);
    std::printf("game restarts (quit):  %ld\n", restarts);
    std::printf("peak memory:           %ld KiB\n", ReadStatusKilobytes("VmHWM:"));
    std::printf("after the first race:  %ld KiB\n", rssAfterFirstRace);
    std::printf("after the last race:   %ld KiB\n", rssAfterLastRace);
    std::printf("frames by scene state:");
    for (int state = 0; state <= Quit; ++state) std::printf(" %ld", framesInState[state]);
    std::printf("\n");
    return 0;
}
