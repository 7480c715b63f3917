// One machine of a network game, run headless and unattended: it hosts or
// joins on the loopback address, takes seat `seat` for its first player (on
// a pad steered by the autopilot), says it is ready (the host starts once
// everyone is), races, prints the results page's figures, and checks the
// replay it kept of the race. Two of these
// racing each other are the test of the whole game over a real network.
//   zarnetto_net_peer host PORT SEAT [COURSE LAPS [figures]]
//   zarnetto_net_peer join PORT SEAT [VANISH_AFTER_RACE_FRAMES | stop RACE_FRAMES]
//   zarnetto_net_peer flood PORT MESSAGES_A_SECOND SECONDS
//   zarnetto_net_peer find SECONDS
// With ZARNETTO_NET_PEER_LOBBY=PORT (or HOST:PORT) the host registers with the
// lobby service on that loopback port (or there) and prints "code CODE" once it has one, and "join"
// takes the code in place of the port (ZARNETTO_NET_PEER_RELAY_ONLY=1: the
// guest goes straight to the relay). Each prints "path PATH after MS ms" for
// the way to the other machine once it knows it, and how long since it began
// hosting or joining. With ZARNETTO_NET_PEER_MAP_PORT=1 the host asks its
// router to open its port and prints "router METHOD ADDRESS after MS ms" once
// it did; a host prints its lobby's line on its router's port as
// "host router: TEXT" whenever it changes.
// A find searches the local network for games as the network page does and
// prints "game ADDRESS MACHINES NAME" for each that answered.
// With ZARNETTO_NET_PEER_COURSE=FILE the host puts that course file among its
// players' own courses and races on it; with ZARNETTO_NET_PEER_RECEIVED=FOLDER
// a guest keeps the courses it is sent there (from one run to the next), and
// prints "received N courses, B bytes in MS ms".
// A host asked for figures prints what its race's inbox dropped. A flood is
// a stranger's connection (stranger_flood.h), not a machine of the game.
// Exits 0 after printing the results, 1 when the game ended otherwise. A
// guest told to vanish ends its process that many frames into the race,
// without a word, as a machine that crashes or loses its cable does; one
// told to stop stops its own process (SIGSTOP) that many frames into the
// race, until whoever started it lets it go on (SIGCONT).
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "app/command_line.h"
#include "app/game.h"
#include "app/network_play.h"
#include "app/replay_check.h"
#include "app/replay_session.h"
#include "menu/scene_state.h"
#include "autopilot.h"
#include "input/input.h"
#include "media_folder.h"
#include "menu/menu.h"
#include "net/lan_search.h"
#include "net/network_game.h"
#include "net/network_lobby.h"
#include "net/race_inbox.h"
#include "platform/files/files.h"
#include "platform/system.h"
#include "platform/text/catalogue.h"
#include "race/course.h"
#include "stranger_flood.h"

namespace fs = std::filesystem;

namespace {
constexpr int kMaxFrames = 60 * 120;  // two minutes at most


void PrintResults() {
    const CCourse* course = CCourse::GetInstance();
    std::printf("course %d laps %u\n", course->race.courseIndex, course->race.lapCount);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!course->cars[seat]) continue;
        std::printf("seat %d sushi %d driver %d total %d laps", seat + 1, course->race.sushiType[seat],
                    static_cast<int>(course->race.seatDriver[seat]), course->race.totalTime[seat]);
        for (std::size_t lap = 0; lap < course->race.lapTimes[seat].size() && lap < course->race.lapCount; ++lap)
            std::printf(" %d", course->race.lapTimes[seat][lap]);
        std::printf("\n");
    }
}

int FindGames(int seconds) {
    LanSearch search;
    std::string error;
    if (!search.Open(error)) {
        std::fprintf(stderr, "zarnetto_net_peer: %s\n", error.c_str());
        return 1;
    }
    for (int frame = 0; frame < seconds * 20; ++frame) {
        search.Update(NowMilliseconds());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (const LanGame& game : search.Games())
        std::printf("game %s %d %s\n", AddressText(game.address).c_str(), game.machines, game.name.c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "find") return FindGames(std::atoi(argv[2]));
    if (argc < 4) {
        std::fprintf(stderr, "usage: zarnetto_net_peer host|join PORT SEAT [...], or flood PORT RATE SECONDS\n");
        return 2;
    }
    if (std::string(argv[1]) == "flood" && argc > 4) return RunStrangerFlood(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    const bool host = std::string(argv[1]) == "host";
    const bool figures = host && argc > 6 && std::string(argv[6]) == "figures";
    const char* lobbyPort = std::getenv("ZARNETTO_NET_PEER_LOBBY");
    const bool invite = lobbyPort && *lobbyPort;
    const std::string code = invite && !host ? argv[2] : "";
    const int port = invite && !host ? 0 : std::atoi(argv[2]);
    const int seat = std::atoi(argv[3]) - 1;
    const int courseIndex = argc > 5 ? std::atoi(argv[4]) : 1;
    const int laps = argc > 5 ? std::atoi(argv[5]) : 1;
    const bool stops = !host && argc > 5 && std::string(argv[4]) == "stop";
    const int vanishAfter = !host && argc > 4 && !stops ? std::atoi(argv[4]) : -1;
    const int stopAfter = stops ? std::atoi(argv[5]) : -1;

    const fs::path repo = ZARNETTO_SOURCE_DIR;
    const fs::path source = fs::exists(repo / "Data/Graphic") ? repo : fs::current_path();
    const fs::path work = MakeMediaFolder(source, host ? "zarnetto-net-host" : "zarnetto-net-guest");
    if (work.empty()) return 1;
    const char* ownCourse = std::getenv("ZARNETTO_NET_PEER_COURSE");
    const char* receivedKeep = std::getenv("ZARNETTO_NET_PEER_RECEIVED");
    std::error_code copyFailed;
    if (host && ownCourse && *ownCourse) {
        fs::create_directories(work / "Data/Course/User", copyFailed);
        fs::copy_file(ownCourse, work / "Data/Course/User" / fs::path(ownCourse).filename(), copyFailed);
        // Its pictures, as a player puts them beside it.
        for (const auto& entry : fs::directory_iterator(fs::path(ownCourse).parent_path(), copyFailed))
            if (entry.path().extension() == ".png")
                fs::copy_file(entry.path(), work / "Data/Course/User" / entry.path().filename(), copyFailed);
    }
    if (!host && receivedKeep && fs::is_directory(receivedKeep))
        fs::copy(receivedKeep, work / "Data/Course/Received", fs::copy_options::recursive, copyFailed);
    fs::current_path(work);
    SetBackend(Backend::Headless);
    if (GameStartup() != 0) return 1;
    // The host's course page, and so its lobby, opens on this course.
    CCourse::GetInstance()->race.lapCount = static_cast<std::uint32_t>(laps);
    CCourse::GetInstance()->SelectCourse(courseIndex);
    if (host && ownCourse && *ownCourse) {
        // The players' course: the first after the game's own.
        if (!CCourse::GetInstance()->CanRace(kShippedCourseCount)) {
            std::fprintf(stderr, "zarnetto_net_peer: the course %s cannot be raced\n", ownCourse);
            GameShutdown();
            return 1;
        }
        CCourse::GetInstance()->SelectCourse(kShippedCourseCount);
    }
    std::string error;
    const std::int64_t startedMs = NowMilliseconds();
    InviteOptions inviteOptions;
    if (const char* relayOnly = std::getenv("ZARNETTO_NET_PEER_RELAY_ONLY")) inviteOptions.relayOnly = *relayOnly == '1';
    // Only where the test built the home router: elsewhere nothing asks the real network's.
    if (const char* mapPort = std::getenv("ZARNETTO_NET_PEER_MAP_PORT")) inviteOptions.mapPort = *mapPort == '1';
    // The lobby service: a port on the loopback address, or HOST:PORT.
    std::string lobbyHost = "127.0.0.1";
    int lobbyPortNumber = invite ? std::atoi(lobbyPort) : 0;
    if (invite && std::string(lobbyPort).find(':') != std::string::npos) ParseJoinAddress(lobbyPort, lobbyHost, lobbyPortNumber);
    const bool started = invite ? StartInviteNetworkGame(host, port, code, lobbyHost, lobbyPortNumber, inviteOptions, error)
                                : StartNetworkGame(host, "127.0.0.1", port, error);
    if (!started) {
        std::fprintf(stderr, "zarnetto_net_peer: %s\n", error.c_str());
        GameShutdown();
        return 1;
    }

    int status = 1;
    int lingerFrames = 0;
    std::string shownCode;
    std::string shownPath;
    std::string shownRouter;
    std::string shownRouterLine;
    int raceFrames = 0;
    for (int frame = 0; frame < kMaxFrames && GameShouldContinue(); ++frame) {
        // Real time, so that both machines run at the game's pace.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        NetworkLobby* network = CurrentNetworkLobby();
        const LobbyMessage* lobby = network ? network->Lobby() : nullptr;
        if (network && invite) {
            // Whoever started this process reads the code and the path from here.
            const std::string line = network->InviteLine();
            const std::string prefix = Tr("招待コード　{1}", {""});
            if (host && line.starts_with(prefix) && line != shownCode) {
                shownCode = line;
                std::printf("code %s\n", line.substr(prefix.size()).c_str());
                std::fflush(stdout);
            }
            if (const std::string router = network->RouterPort(); !router.empty() && router != shownRouter) {
                shownRouter = router;
                std::printf("router %s after %lld ms\n", router.c_str(), static_cast<long long>(NowMilliseconds() - startedMs));
                std::fflush(stdout);
            }
            if (const std::string line = network->RouterLine(); !line.empty() && line != shownRouterLine) {
                shownRouterLine = line;
                std::printf("host router: %s\n", line.c_str());
                std::fflush(stdout);
            }
            const std::string path = network->PathTo(host ? 1 : 0);
            if (!path.empty() && path != shownPath) {
                shownPath = path;
                std::printf("path %s after %lld ms\n", path.c_str(), static_cast<long long>(NowMilliseconds() - startedMs));
                std::fflush(stdout);
            }
        }
        if (lobby && !IsRaceRunning(sceneState) && sceneState != Result && sceneState != ResultSetup) {
            if (network->SeatPlayer(seat) != 0) network->ClaimSeat(seat, 0);
            else if (!network->Ready()) network->SetReady(true);
            int seated = 0;
            for (int m = 0; m < kMaxMachines; ++m)
                for (const LobbySeat& taken : lobby->seats)
                    if (taken.owner == m && lobby->machines[static_cast<std::size_t>(m)].present) {
                        seated += 1;
                        break;
                    }
            // The host waits for its guest to take a seat (a guest without one would watch).
            if (host && seated >= 2 && network->CanStart()) network->StartRace();
        }
        if (IsRaceRunning(sceneState)) {
            if (++raceFrames == vanishAfter) std::_Exit(3);
            if (raceFrames == stopAfter) std::raise(SIGSTOP);
            CInput::GetInstance()->SetDevice(0, Pad);
            SetScriptedPad(1, AutopilotPad(seat));
        }
        if (!GameFrame()) break;
        // The host stays a moment on its results page, so the guest is not
        // sent home before it gets there.
        if (sceneState == Result && status != 0) {
            PrintResults();
            status = 0;
            lingerFrames = host ? 180 : 0;
        }
        if (status == 0 && lingerFrames-- <= 0) break;
        std::string notice = std::exchange(CMenu::GetInstance()->titleNotice, std::string());
        // The title page may have taken it in the same frame.
        if (notice.empty() && !CurrentNetworkLobby()) notice = LastNetworkGameEnd();
        if (!notice.empty()) {
            std::fprintf(stderr, "zarnetto_net_peer: %s\n", notice.c_str());
            break;
        }
    }
    if (status != 0) {
        const std::string joining = CurrentNetworkLobby() ? CurrentNetworkLobby()->JoinStatus() : std::string();
        std::fprintf(stderr, "zarnetto_net_peer: ended on page %d (%s)\n", sceneState, joining.c_str());
    }
    if (const auto* game = dynamic_cast<const NetworkGame*>(CurrentNetworkLobby()); game && !host && receivedKeep) {
        const LobbyGuest::Received received = game->ReceivedCourses();
        std::printf("received %d courses, %llu bytes in %lld ms\n", received.courses,
                    static_cast<unsigned long long>(received.bytes), static_cast<long long>(received.ms));
    }
    if (const auto* inbox = dynamic_cast<const RaceInbox*>(NetworkRaceEndpoint()); inbox && figures)
        std::printf("host: %llu packets of strangers dropped unread, %llu in all\n",
                    static_cast<unsigned long long>(inbox->DroppedFromStrangers()),
                    static_cast<unsigned long long>(inbox->Dropped()));
    StopNetworkGame();
    GameShutdown();
    // The race was recorded from its confirmed frames: run it again from the
    // recording, which prints its lap times and final state.
    if (status == 0 && VerifyReplayFile(PlayerFilePath(kLastReplayPath)) != 0) status = 4;
    // Kept for whoever asked (the tests' recorded races).
    if (const char* keep = std::getenv("ZARNETTO_NET_PEER_REPLAY"); keep && status == 0) {
        std::error_code failed;
        fs::copy_file(PlayerFilePath(kLastReplayPath), keep, fs::copy_options::overwrite_existing, failed);
        if (failed) status = 1;
    }
    fs::current_path(source);
    if (!host && receivedKeep && *receivedKeep && fs::is_directory(work / "Data/Course/Received")) {
        fs::create_directories(receivedKeep, copyFailed);
        fs::copy(work / "Data/Course/Received", receivedKeep,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, copyFailed);
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return status;
}
