#include "app/network_play.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>
#include <variant>

#include "app/command_line.h"
#include "app/network_start_setup.h"
#include "input/input.h"
#include "menu/menu.h"
#include "menu/scene_state.h"
#include "net/local_hello.h"
#include "net/machine_name_file.h"
#include "platform/network/net_endpoint.h"
#include "platform/network/port_mapping.h"
#include "platform/network/udp_socket.h"
#include "platform/system.h"
#include "net/course_package.h"
#include "net/reason_text.h"
#include "platform/files/files.h"
#include "platform/text/catalogue.h"
#include "race/course.h"
#include "race/course_file_reader.h"

namespace {
// The host listens for more machines than a game holds, to tell the extra
// ones why they cannot join.
constexpr int kListenPeers = 8;

std::unique_ptr<NetworkGame> g_game;
bool g_usesNetwork = false;  // StartNetwork was called for the game
std::optional<NetworkRaceStart> g_raceStart;
std::vector<std::string> g_notices;  // for the screen, until taken
std::string g_lastEnd;
std::string g_copiedCode;  // the host's code, once put on the clipboard
std::array<std::string, kMaxMachines> g_toldPaths;  // the way to each machine, as last told
std::string g_toldRouterPort;                        // the port the host's router opened, as last told

void ShowLobbyToMenu(NetworkLobby* lobby) {
    if (CMenu* menu = CMenu::GetInstance()) menu->network = lobby;
}

NetworkGameStage StageOf(int scene) {
    if (scene >= RaceSetup && scene <= RaceFinished) return NetworkGameStage::Race;
    // The pages of the lobby and before it: the race and its results are behind.
    if (scene <= SushiSelect) return NetworkGameStage::Lobby;
    return NetworkGameStage::AfterRace;
}

void LeaveCurrentPage() {
    // Keys being bound are kept, as on quitting from that page.
    if (sceneState == KeyConfig) CInput::GetInstance()->SaveBindings();
    if (CMenu* menu = CMenu::GetInstance()) {
        menu->ClearEntries();
        menu->leaveHook = &CMenu::DoNothing;
    }
}

void BeginRace(NetworkRaceStart race) {
    if (CCourse* course = CCourse::GetInstance(); course && !SetUpRaceFromStart(*course, race.start)) {
        EndNetworkGame(Tr("ネットワーク対戦が終わりました: {1}", {ShownReason("the course of the race is not on this machine")}));
        return;
    }
    g_raceStart = std::move(race);
    LeaveCurrentPage();
    sceneState = RaceSetup;
}

// The package of a course of this machine's list, for a guest that lacks it:
// the course file as it was loaded (the same content hash), and the pictures
// it names that lie beside a player's course file, as long as all of it
// stays within the package's limit (a guest draws a course that comes
// without its pictures).
std::shared_ptr<const std::vector<std::uint8_t>> PackageOfCourse(std::uint64_t courseHash) {
    const CCourse* course = CCourse::GetInstance();
    const int index = course ? course->FindCourse(courseHash) : -1;
    if (index < 0) return nullptr;
    const CourseData& data = course->courses[static_cast<std::size_t>(index)];
    const std::optional<std::string> text = ReadCourseFileText(data.shipped ? MediaFilePath(data.file) : data.file);
    if (!text || HashCourseText(*text) != courseHash) return nullptr;
    CoursePackage package;
    package.courseText = *text;
    std::size_t total = 5 + text->size();
    if (!data.shipped && !data.received) {
        const std::string folder = std::filesystem::path(data.file).parent_path().string();
        const std::vector<std::string> names = ReadCourseText(*text).backgroundNames;
        for (std::size_t i = 0; i < names.size() && static_cast<int>(i) <= kMaxPackagePictureIndex &&
                                package.pictures.size() < kMaxPackagePictures;
             ++i) {
            if (!IsSafeBackgroundName(names[i])) continue;
            std::string name = names[i];
            std::replace(name.begin(), name.end(), '\\', '/');
            const auto png = ReadDiskFile(folder + "/" + name, kMaxCoursePackageBytes);
            if (!png || png->empty() || total + 5 + png->size() > kMaxCoursePackageBytes) continue;
            total += 5 + png->size();
            package.pictures.push_back({static_cast<int>(i), *png});
        }
    }
    std::optional<std::vector<std::uint8_t>> bytes = EncodeCoursePackage(package);
    if (!bytes) return nullptr;
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
}

// A course this machine holds: in its list, or kept from an earlier game.
bool HoldsCourse(std::uint64_t courseHash, const std::string& name) {
    CCourse* course = CCourse::GetInstance();
    return course && (course->FindCourse(courseHash) >= 0 || course->AddReceivedCourse(courseHash, name) >= 0);
}

// A checked course from the host, kept by its hash: the pictures first, the
// course file last, each whole or not at all, so a file of that name is
// always a whole course.
std::string KeepReceivedCourse(std::uint64_t courseHash, const std::string& name, const CoursePackage& package) {
    CCourse* course = CCourse::GetInstance();
    const std::string path = ReceivedCoursePath(courseHash);
    if (!course || path.empty()) return "the course cannot be kept on this machine";
    std::error_code ignored;
    std::filesystem::create_directories(ReceivedCourseFolder(), ignored);
    for (const CoursePackage::Picture& picture : package.pictures)
        if (!WriteFileAtomically(ReceivedPicturePath(courseHash, picture.index),
                                 std::string(picture.png.begin(), picture.png.end())))
            return "the course cannot be kept on this machine";
    if (!WriteFileAtomically(path, package.courseText) || course->AddReceivedCourse(courseHash, name) < 0)
        return "the course cannot be kept on this machine";
    return {};
}

void Open(std::unique_ptr<NetEndpoint> endpoint, bool host, const std::string& machineName, std::int64_t nowMs,
          const std::string& address) {
    const HelloMessage hello = LocalHello(GameVersion(), machineName, ShippedCourseFiles());
    g_game = std::make_unique<NetworkGame>(std::move(endpoint), host, hello, nowMs, address);
    g_game->SetCourseSource(PackageOfCourse);
    g_game->SetCourseShelf({HoldsCourse, KeepReceivedCourse});
    // The host's lobby opens on the course and laps last chosen.
    if (const CCourse* course = CCourse::GetInstance(); course && course->HasCourse(course->race.courseIndex))
        g_game->SetCourse(course->CurrentCourse().fileHash, course->CurrentCourse().name,
                          static_cast<int>(course->race.lapCount));
    ShowLobbyToMenu(g_game.get());
    if (CMenu* menu = CMenu::GetInstance()) menu->titleNotice.clear();
    // The host chooses the course; a guest waits for the lobby on the sushi page.
    sceneState = host ? CourseSelectSetup : SushiSelectSetup;
}

void Close() {
    if (!g_game) return;
    g_game->Leave();
    ShowLobbyToMenu(nullptr);
    g_game.reset();
    g_raceStart.reset();
    g_toldPaths = {};
    g_toldRouterPort.clear();
    if (std::exchange(g_usesNetwork, false)) StopNetwork();
}
}  // namespace

bool StartNetworkGame(bool host, const std::string& address, int port, std::string& error) {
    if (g_game) return true;
    if (!StartNetwork()) {
        error = "the network cannot be started";
        return false;
    }
    // A host answers the local network's search for games through the side
    // door of its socket.
    const std::span<const std::uint8_t> prefix(kInviteMagic, sizeof kInviteMagic);
    std::unique_ptr<NetEndpoint> endpoint =
        host ? OpenDoorHostEndpoint(port, kListenPeers, prefix, error) : OpenClientEndpoint(address, port, error);
    if (!endpoint) {
        StopNetwork();
        return false;
    }
    const std::string machineName = LoadMachineName();
    if (host) endpoint = std::make_unique<InviteHostEndpoint>(std::move(endpoint), NetAddress{}, machineName, NowMilliseconds);
    Open(std::move(endpoint), host, machineName, NowMilliseconds(), address + ":" + std::to_string(port));
    g_usesNetwork = true;
    return true;
}

bool StartInviteNetworkGame(bool host, int port, const std::string& code, const std::string& lobbyHost, int lobbyPort,
                            const InviteOptions& options, std::string& error) {
    if (g_game) return true;
    NetAddress service;
    service.port = static_cast<std::uint16_t>(lobbyPort);
    if (!LookUpAddress(lobbyHost, service.ip)) {
        error = "cannot find the lobby service " + lobbyHost;
        return false;
    }
    if (!StartNetwork()) {
        error = "the network cannot be started";
        return false;
    }
    const std::span<const std::uint8_t> prefix(kInviteMagic, sizeof kInviteMagic);
    std::unique_ptr<NetEndpoint> inner =
        host ? OpenDoorHostEndpoint(port, kListenPeers, prefix, error) : OpenDoorGuestEndpoint(prefix, error);
    if (!inner) {
        StopNetwork();
        return false;
    }
    const std::string machineName = LoadMachineName();
    std::unique_ptr<NetEndpoint> endpoint;
    if (host) {
        const std::uint16_t gamePort = inner->Door() ? inner->Door()->LocalPort() : static_cast<std::uint16_t>(port);
        auto invite = std::make_unique<InviteHostEndpoint>(std::move(inner), service, machineName, NowMilliseconds, options);
        // A service on this machine is reached without any router.
        if (options.mapPort && (service.ip >> 24) != 127) invite->UsePortMapping(MapPortOnRouter(gamePort));
        endpoint = std::move(invite);
    } else {
        std::random_device random;
        const std::uint64_t nonce = static_cast<std::uint64_t>(random()) << 32 | random();
        endpoint = std::make_unique<InviteGuestEndpoint>(std::move(inner), service, code, NowMilliseconds, nonce, options);
    }
    Open(std::move(endpoint), host, machineName, NowMilliseconds(), code);
    g_usesNetwork = true;
    return true;
}

void StartNetworkGameOn(std::unique_ptr<NetEndpoint> endpoint, bool host, const std::string& machineName,
                        std::int64_t nowMs) {
    Close();
    Open(std::move(endpoint), host, machineName, nowMs, "");
}

bool InNetworkGame() { return g_game != nullptr; }

void PumpNetworkGame(std::int64_t nowMs) {
    if (!g_game) return;
    // A start asked for between frames moves the game to the race first.
    ApplyNetworkGameEvents();
    if (!g_game) return;
    g_game->Pump(nowMs, StageOf(sceneState));
    // The host's code goes on the clipboard once, for pasting to a friend.
    if (const std::string code = g_game->InviteCode(); !code.empty() && code != g_copiedCode) {
        g_copiedCode = code;
        CopyToClipboard(code);
        // Also for whoever started the game from a terminal.
        std::printf("invite code %s\n", code.c_str());
        std::fflush(stdout);
    }
    // The port the host's router opened for the game ("UPnP a.b.c.d:port").
    if (const std::string opened = g_game->RouterPort(); !opened.empty() && opened != g_toldRouterPort) {
        g_toldRouterPort = opened;
        std::printf("router port %s\n", opened.c_str());
        std::fflush(stdout);
    }
    // The way to each machine as the lobby shows it, once it is known or changes.
    for (int machine = 0; machine < kMaxMachines; ++machine) {
        const std::string path = g_game->PathTo(machine);
        if (path.empty() || path == g_toldPaths[static_cast<std::size_t>(machine)]) continue;
        g_toldPaths[static_cast<std::size_t>(machine)] = path;
        std::printf("connection to machine %d: %s\n", machine + 1, path.c_str());
        std::fflush(stdout);
    }
    ApplyNetworkGameEvents();
}

void ApplyNetworkGameEvents() {
    while (g_game) {
        std::optional<NetworkGameEvent> event = g_game->TakeEvent();
        if (!event) return;
        if (auto* starts = std::get_if<RaceStartsEvent>(&*event)) BeginRace(std::move(starts->race));
        else if (auto* notice = std::get_if<NoticeEvent>(&*event)) g_notices.push_back(std::move(notice->text));
        else EndNetworkGame(std::get<GameOverEvent>(*event).why);
    }
}

std::vector<std::string> TakeNetworkGameNotices() { return std::exchange(g_notices, {}); }

NetEndpoint* NetworkRaceEndpoint() { return g_game ? &g_game->RaceEndpoint() : nullptr; }

std::optional<NetworkRaceStart> TakeNetworkRaceStart() { return std::exchange(g_raceStart, std::nullopt); }

std::string LastNetworkGameEnd() { return g_lastEnd; }

void EndNetworkGame(const std::string& message) {
    g_lastEnd = message;
    Close();
    if (CMenu* menu = CMenu::GetInstance()) menu->titleNotice = message;
    LeaveCurrentPage();
    sceneState = TitleSetup;
}

void ShowTitleInNetworkGame(const std::string& message) {
    if (CMenu* menu = CMenu::GetInstance()) menu->titleNotice = message;
    LeaveCurrentPage();
    sceneState = TitleSetup;
}

void StopNetworkGame() { Close(); }

NetworkLobby* CurrentNetworkLobby() { return g_game.get(); }

bool NetworkRaceRunning() { return g_game && g_game->RaceRunning(); }
