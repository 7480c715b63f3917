#include "app/game.h"

#include <cstdio>
#include <string>
#include <utility>

#include "app/command_line.h"
#include "app/network_settings.h"
#include "app/hints.h"
#include "platform/fps.h"
#include "app/network_play.h"
#include "app/network_race.h"
#include "app/pad_notices.h"
#include "app/race_runner.h"
#include "app/replay_check.h"
#include "app/replay_session.h"
#include "menu/scene_state.h"
#include "input/input.h"
#include "input/key_names.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "media/game_options.h"
#include "media/music.h"
#include "menu/menu.h"
#include "race/course.h"
#include "race/item.h"
#include "race/race_pause.h"
#include "race/race_rumble.h"
#include "racer/camera.h"
#include "replay/replay.h"
#include "platform/network/net_endpoint.h"
#include "platform/random.h"
#include "platform/render/graphics.h"
#include "platform/startup_timeline.h"
#include "platform/system.h"
#include "platform/text/catalogue.h"

namespace {
template <typename Service>
void CreateService(const char* name) {
    Service::Create()->Init();
    MarkStartup(name);
}

// The loop's own step out of a menu setup state: the phase's music, the page.
void SetUpMenuPage(int music) {
    CMusic::GetInstance()->PlayMusic(music);
    CMenu::GetInstance()->BuildPage();
    sceneState += 1;
}

// The lobby service given on the command line, over Network.cfg's.
NetworkSettings g_lobbyOverride;

NetworkSettings LobbySettings() {
    NetworkSettings lobby = LoadNetworkSettings();
    if (!g_lobbyOverride.lobbyHost.empty()) {
        lobby.lobbyHost = g_lobbyOverride.lobbyHost;
        lobby.lobbyPort = g_lobbyOverride.lobbyPort;
    }
    if (!lobby.lobbyHost.empty() && lobby.lobbyPort == 0) lobby.lobbyPort = kDefaultLobbyPort;
    return lobby;
}

// A network game asked for on the network pages: hosting (with a code when a
// lobby service is set) or joining by code. What fails goes back to the
// title page, saying why.
void OpenRequestedNetworkGame(CMenu& menu) {
    const CMenu::NetworkRequest request = *std::exchange(menu.networkRequest, std::nullopt);
    const NetworkSettings lobby = LobbySettings();
    std::string error;
    bool started = false;
    if (!request.address.empty())
        started = StartNetworkGame(false, request.address, request.port, error);
    else if (!request.host && lobby.lobbyHost.empty())
        error = Tr("招待コードで参加するにはロビーサービスの設定が要ります（Network.cfg）");
    else if (!lobby.lobbyHost.empty())
        started = StartInviteNetworkGame(request.host, kDefaultNetworkPort, request.code, lobby.lobbyHost, lobby.lobbyPort,
                                         InviteOptions{.mapPort = lobby.mapPort}, error);
    else
        started = StartNetworkGame(true, "", kDefaultNetworkPort, error);
    if (!started) {
        menu.titleNotice = Tr("ネット対戦を始められませんでした: {1}", {error});
        menu.ClearEntries();
        sceneState = TitleSetup;
        return;
    }
    // The other machines race on while this window is in the background.
    SetKeepRunningWhenInactive(1);
}

void RunMenu() {
    CMenu* menu = CMenu::GetInstance();
    menu->HandleInput();
    if (menu->networkRequest) OpenRequestedNetworkGame(*menu);
    menu->Draw();
}

RacePause racePause;
PadNotices padNotices;
bool profileStartup = false;
RaceRumble raceRumble;

// A race frame: this machine's players' or the network game's frames run,
// then the view. A network race cannot pause: the others race on.
void RunRace() {
    CCourse* course = CCourse::GetInstance();
    CInput* input = CInput::GetInstance();
    const bool online = NetworkRaceUnderWay();
    LocalRaceFrames local(racePause, *input, CMusic::GetInstance());
    NetworkRaceFrames network;
    RaceFrameSource& frames = online ? static_cast<RaceFrameSource&>(network) : local;
    if (RunRaceFrame(*course, frames, GameRaceSink())) raceRumble.Update(*course, *input);
    if (online)
        for (const std::string& text : TakeNetworkRaceNotices()) padNotices.Show(text);
    course->DrawRace();
    racePause.Draw(CFont::GetInstance());
}

void RunScene() {
    // A network race keeps the screen until every machine's inputs confirm
    // its end, even when this machine's guess has already reached it.
    if (NetworkRaceUnderWay()) {
        RunRace();
        return;
    }
    PumpFinishedNetworkRace();
    CheckResultsReplayKey();
    switch (sceneState) {
        case TitleSetup:
        case KeyConfigSetup:
        case CourseSelectSetup:
        case SushiSelectSetup:
        case OptionsSetup:
        case NetworkMenuSetup:
        case CodeEntrySetup:
        case LanGamesSetup:
            SetUpMenuPage(MenuMusic);
            RunMenu();
            break;
        case ResultSetup:
        case StandingsSetup:
        case PodiumSetup:
            SetUpMenuPage(ResultMusic);
            RunMenu();
            break;
        case Title:
        case KeyConfig:
        case CourseSelect:
        case SushiSelect:
        case Result:
        case Options:
        case Standings:
        case Podium:
        case NetworkMenu:
        case CodeEntry:
        case LanGames:
            RunMenu();
            break;
        case RaceSetup:
            CComputerGraphic::GetInstance()->LetMenuPicturesGo();
            CMusic::GetInstance()->PlayMusic(RaceMusic);
            racePause.Reset(*CCourse::GetInstance(), CMusic::GetInstance());
            if (const std::optional<NetworkRaceStart> start = TakeNetworkRaceStart()) {
                if (!BeginNetworkRace(*start)) break;
            } else {
                CCourse::GetInstance()->race.raceSeed = NewRaceSeed();
                CCourse::GetInstance()->StartRace();
            }
            raceRumble.Reset(*CCourse::GetInstance());
            sceneState = RaceCountdown;
            RunRace();
            break;
        case RaceCountdown:
        case Racing:
        case RaceFinished:
            if (WatchingReplay())
                RunWatchedRace();
            else
                RunRace();
            break;
        default:
            break;
    }
    RedirectAfterWatching();
}
}  // namespace

namespace {
// Whether what the title page does not draw (the sounds, the courses and
// racers) has been read yet.
bool restLoaded = false;

// The services and what the title page draws.
int StartForTitle(const DisplaySettings& display) {
    ChangeWindowMode(1);
    SetWindowTitle("Zarnetto");
    SetKeepRunningWhenInactive(0);
    SetWindowClientSize(960, 600);
    SetScreenMode(960, 600, 16, 60);
    ApplyDisplaySettings(display);
    SetLogFileOutput(0);
    SetUseArchives(1);
    SetArchiveExtension("zarnettodata");
    CurrentGameOptions() = LoadGameOptions();
    SetFirstPictures(CComputerGraphic::TitlePagePictures(OptionsLanguage(CurrentGameOptions())));
    SetDevicesAtStart(0);
    if (StartLibrary() != 0) return -1;
    SetDrawTarget(-2);
    // Every text from here on (the font box included) is in the player's language.
    UseLanguage(OptionsLanguage(CurrentGameOptions()));

    restLoaded = false;
    CreateService<CInput>("keys and pads");
    CreateService<CCamera>("camera");
    CreateService<CMusic>("music (read later)");
    CreateService<CComputerGraphic>("pictures and model");
    CreateService<CFont>("fonts");
    CreateService<CItem>("items");
    // Made now, filled once the title is shown.
    CCourse::Create();
    CreateService<CFps>("frame pacing");
    CreateService<CMenu>("menus");

    sceneState = TitleSetup;
    racePause = RacePause{};
    padNotices = PadNotices{};
    raceRumble = RaceRumble{};
    CItem::GetInstance()->course = CCourse::GetInstance();
    BuildKeyNames();
    const GameOptions& options = CurrentGameOptions();
    if (options.musicPercent != kFullVolumePercent || options.effectsPercent != kFullVolumePercent)
        CMusic::GetInstance()->SetVolumes(options.musicPercent, options.effectsPercent);
    return 0;
}

// The rest: the pads and the sound device, the sounds (the music asked for
// meanwhile starts), the courses and racers, the replays that follow the races.
void LoadTheRest() {
    if (restLoaded) return;
    restLoaded = true;
    StartDevices();
    MarkStartup("pads and sound device");
    CMusic::GetInstance()->LoadSounds();
    MarkStartup("music and sounds");
    CCourse::GetInstance()->Init();
    MarkStartup("courses and racers");
    StartReplays();
}
}  // namespace

int GameStartup(const DisplaySettings& display) {
    if (StartForTitle(display) != 0) return -1;
    LoadTheRest();
    return 0;
}

const RacePause& CurrentRacePause() { return racePause; }
const PadNotices& CurrentPadNotices() { return padNotices; }

bool GameShouldContinue() { return ProcessWindowMessages() != -1 && sceneState != Quit; }

bool GameFrame() {
    CFps* fps = CFps::GetInstance();
    fps->BeginFrame();
    CInput* input = CInput::GetInstance();
    input->Update();
    if (input->IsKeyDown(kKeyEscape)) return false;
    ClearScreen(nullptr);
    PumpNetworkGame(NowMilliseconds());
    RunScene();
    if (PresentedFrameCount() == 0) MarkStartup("first page built and drawn");
    // A start the host's sushi page asked for.
    ApplyNetworkGameEvents();
    for (const std::string& text : TakeNetworkGameNotices()) padNotices.Show(text);
    padNotices.Update(*input);
    // A notice is news: the hint at the foot of the screen gives way to it.
    if (padNotices.Texts().empty())
        DrawHint(CFont::GetInstance(), HintOfTheScene(input, CCourse::GetInstance(), racePause.IsPaused()), sceneState);
    padNotices.Draw(CFont::GetInstance());
    PresentFrame();
    if (PresentedFrameCount() == 1) MarkStartup("first title frame shown");
    // Read once the title is on the screen, before any key can lead off it.
    LoadTheRest();
    if (PresentedFrameCount() == 1 && profileStartup) std::fputs(StartupTimelineText().c_str(), stderr);
    const int wait = fps->MillisecondsToWait();
    if (wait > 0) SleepMilliseconds(wait);
    return true;
}

void GameShutdown() {
    // What is saved at the end (best laps, keys) is only sound once it was read.
    LoadTheRest();
    // The race first: it holds on to the network game and the race.
    DropNetworkRace();
    StopNetworkGame();
    StopReplays();
    // Quitting from the key configuration page (Escape or the window closed)
    // keeps the keys bound there, as leaving the page does.
    if (sceneState == KeyConfig) CInput::GetInstance()->SaveBindings();
    CComputerGraphic::GetInstance()->Release();
    CFont::GetInstance()->Release();
    CCourse::GetInstance()->SaveBestLaps();

    CInput::Destroy();
    CCamera::Destroy();
    CMusic::Destroy();
    CComputerGraphic::Destroy();
    CFont::Destroy();
    CCourse::Destroy();
    CFps::Destroy();
    CItem::Destroy();
    CMenu::Destroy();
    EndLibrary();
}

int RunGame(const CommandLine& options) {
    if (options.verify) return VerifyReplayFile(options.replayFile);
    // A file that cannot be watched is told at once, before any window opens.
    ReplayReading watched;
    if (!options.replayFile.empty()) {
        watched = ReadReplayFile(options.replayFile);
        if (!watched.ok) {
            std::fprintf(stderr, "zarnetto: %s: %s\n", options.replayFile.c_str(), watched.error.c_str());
            return 2;
        }
    }
    // So is a host that cannot be joined.
    if (!options.joinAddress.empty()) {
        std::string error;
        if (!CanFindHost(options.joinAddress, error)) {
            std::fprintf(stderr, "zarnetto: %s\n", error.c_str());
            return 2;
        }
    }
    profileStartup = options.profileStartup;
    MarkStartup("game starting");
    if (!options.lobbyAddress.empty()) g_lobbyOverride = NetworkSettings{options.lobbyAddress, options.lobbyPort};
    const DisplaySettings display = WithCommandLine(LoadDisplaySettings(), options);
    // A plain start shows the title before reading the rest; a replay or a
    // network game needs everything at once.
    const bool titleFirst = options.replayFile.empty() && !options.host && options.joinAddress.empty() &&
                            options.joinCode.empty();
    if ((titleFirst ? StartForTitle(display) : GameStartup(display)) != 0) {
        std::fprintf(stderr, "zarnetto: the game cannot start: %s\n",
                     LibraryStartError().empty() ? "the game library failed" : LibraryStartError().c_str());
        return -1;
    }
    // As the window opened (the library may have had to make it larger): only
    // what the player changes from here on is kept.
    const DisplaySettings opened = CurrentDisplay();
    // The network page names the lobby service it would meet through.
    if (const NetworkSettings lobby = LobbySettings(); !lobby.lobbyHost.empty())
        CMenu::GetInstance()->lobbyName = lobby.lobbyHost + ":" + std::to_string(lobby.lobbyPort);
    if (!options.replayFile.empty()) {
        const std::string refused = WatchReplay(watched.replay, WatchedFrom::CommandLine);
        if (!refused.empty()) {
            std::fprintf(stderr, "zarnetto: %s: %s\n", options.replayFile.c_str(), refused.c_str());
            GameShutdown();
            return 2;
        }
    }
    if (options.host || !options.joinAddress.empty() || !options.joinCode.empty()) {
        const int port = options.port != 0 ? options.port : kDefaultNetworkPort;
        std::string error;
        // A host with a lobby service gets an invite code; a code is joined through it.
        const NetworkSettings lobby = LobbySettings();
        const int lobbyPort = lobby.lobbyPort;
        const bool invite = !options.joinCode.empty() || (options.host && !lobby.lobbyHost.empty());
        if (!options.joinCode.empty() && lobby.lobbyHost.empty()) error = "joining by code needs a lobby service (--lobby HOST[:PORT] or Network.cfg)";
        const bool started = !error.empty() ? false
                             : invite       ? StartInviteNetworkGame(options.host, port, options.joinCode, lobby.lobbyHost,
                                                                     lobbyPort, InviteOptions{.mapPort = lobby.mapPort}, error)
                                            : StartNetworkGame(options.host, options.joinAddress, port, error);
        if (!started) {
            std::fprintf(stderr, "zarnetto: %s\n", error.c_str());
            GameShutdown();
            return 2;
        }
        // The other machines race on while this window is in the background:
        // halting here would hold them up and then drop this machine.
        SetKeepRunningWhenInactive(1);
    }
    while (GameShouldContinue()) {
        if (!GameFrame()) break;
    }
    KeepDisplayChoice(opened);
    GameShutdown();
    return 0;
}
