// The sushi page of a network game: the four seats as the host's lobby has
// them, live. Each local player takes a free seat with their own keys and
// picks its sushi and steering; the host may give free seats to computers;
// each machine says when it is ready, and the host starts the race.
#include <string>
#include <vector>

#include "menu/scene_state.h"
#include "input/input.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/menu.h"
#include "menu/typed_text.h"
#include "net/local_hello.h"
#include "net/machine_name_file.h"
#include "net/network_lobby.h"
#include "platform/render/graphics.h"
#include "race/course.h"
#include "platform/text/catalogue.h"

namespace {
constexpr int kCourseLine = 2;
constexpr int kPingLine = 8;       // four, one a seat
constexpr int kPictureEntry = 12;  // four
constexpr int kMachineLine = 16;   // four, one a machine
constexpr int kStatusLine = 20;
constexpr int kSeatEntry = 21;      // four: who drives the seat
constexpr int kSushiEntry = 25;     // four
constexpr int kSteeringEntry = 29;  // four
constexpr int kActionEntry = 33;    // ready, or the host's start
constexpr int kNameEntry = 34;      // this machine's name, typed with keys
constexpr int kRouterLine = 35;     // the host: its router's port, between the machines and the status

int SeatX(int seat) { return 220 + 200 * seat; }

const char* const kSushiNames[kSushiKinds] = {"マグロ", "サーモン", "イカ", "タコ"};
const char* const kComputerNames[] = {"", "COM弱", "COM中", "COM強"};
// Names from other machines are cut to fit a seat's column.
constexpr std::size_t kShownNameBytes = 18;

// Whole UTF-8 characters of the name within the column.
std::string ShownName(const std::string& name) {
    std::size_t end = 0;
    while (end < name.size()) {
        const auto lead = static_cast<unsigned char>(name[end]);
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (end + length > kShownNameBytes) return name.substr(0, end) + "…";
        end += length;
    }
    return name;
}

// The end of a name being typed, where the typing goes on, within the same bytes.
std::string TypedTail(const std::string& name) {
    if (name.size() <= kShownNameBytes) return name;
    std::size_t start = name.size() - (kShownNameBytes - 1);
    while (start < name.size() && (static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) ++start;
    return "…" + name.substr(start);
}

// The lobby's course as this machine names it: its own name for a course it
// has, else the name the host gave.
std::string CourseShownName(const LobbyMessage& lobby) {
    const CCourse* course = CCourse::GetInstance();
    const int index = course ? course->FindCourse(lobby.courseHash) : -1;
    if (index >= 0 && !course->courses[static_cast<std::size_t>(index)].received) {
        const CourseData& data = course->courses[static_cast<std::size_t>(index)];
        return data.shipped ? Tr(data.name) : data.name;
    }
    return lobby.courseName;
}

std::string PlayerName(int player) { return Tr("プレイヤー{1}", {std::to_string(player + 1)}); }

// The local player whose own accelerate key was pressed this frame; else the
// first local player without a seat (the menu keys were used); -1 for none.
int PressingPlayer(const CInput* input, const NetworkLobby& network) {
    if (input)
        for (int player = 0; player < kPlayerCount; ++player)
            if (input->HoldFrames(player, Accelerate) == 1) return player;
    for (int player = 0; player < kPlayerCount; ++player) {
        bool seated = false;
        for (int seat = 0; seat < kSeatCount; ++seat) seated = seated || network.SeatPlayer(seat) == player;
        if (!seated) return player;
    }
    return -1;
}

const LobbyMessage* LobbyOf(const NetworkLobby* network) { return network ? network->Lobby() : nullptr; }

const LobbySeat* SeatOf(const NetworkLobby* network, int seat) {
    const LobbyMessage* lobby = LobbyOf(network);
    if (!lobby || seat < 0 || seat >= kSeatCount) return nullptr;
    return &lobby->seats[static_cast<std::size_t>(seat)];
}

bool Mine(const NetworkLobby& network, const LobbySeat& seat) {
    return seat.owner != kNoMachine && seat.owner == network.LocalMachine();
}
bool HasOwnSeat(const NetworkLobby& network) {
    const LobbyMessage* lobby = network.Lobby();
    if (!lobby) return false;
    for (const LobbySeat& seat : lobby->seats)
        if (Mine(network, seat)) return true;
    return false;
}
bool HostsComputer(const NetworkLobby& network, const LobbySeat& seat) {
    return network.Hosting() && seat.owner == kNoMachine && IsComputer(seat.driver);
}
}  // namespace

void CMenu::BuildNetworkSushiPage() {
    const int white = PackColor(255, 255, 255);
    const int grey = PackColor(200, 200, 200);
    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 30, TitleFont, PackColor(255, 128, 255), 0, {Tr("ネット対戦　寿司選択")});
    AddStringEntry(480, 80, MenuFont, white, 0, {""});
    AddStringEntry(70, 130, MenuFont, white, 0, {Tr("席")});
    AddStringEntry(70, 300, MenuFont, white, 0, {Tr("寿司")});
    AddStringEntry(70, 340, MenuFont, white, 0, {Tr("操作")});
    AddStringEntry(70, 400, MenuFont, white, 0, {Tr("マシン")});
    // Above the gold frame's foot (its inner line at y = 570).
    AddStringEntry(480, 545, PanelSmallFont, grey, 0, {Tr("席：自分のアクセルキーで参加・解除　　Backspace：戻る")});
    for (int p = 0; p < kSeatCount; ++p) AddStringEntry(SeatX(p), 160, PanelSmallFont, grey, 0, {""});
    for (int p = 0; p < kSeatCount; ++p)
        AddGraphicEntry(SeatX(p), 235, 0, 0.8, {-1, TunaImage, SalmonImage, SquidImage, OctopusImage});
    for (int m = 0; m < kMaxMachines; ++m) AddStringEntry(SeatX(m), 405, PanelSmallFont, white, 0, {""});
    AddStringEntry(480, 460, MenuFont, PackColor(255, 255, 160), 0, {""});
    for (int p = 0; p < kSeatCount; ++p) AddStringEntry(SeatX(p), 130, MenuFont, white, 0, {""});
    for (int p = 0; p < kSeatCount; ++p) AddStringEntry(SeatX(p), 300, MenuFont, white, 0, {""});
    for (int p = 0; p < kSeatCount; ++p) AddStringEntry(SeatX(p), 340, MenuFont, white, 0, {""});
    AddStringEntry(480, 510, MenuFont, white, 0, {""});
    AddStringEntry(740, 514, PanelSmallFont, white, 0, {""});
    AddStringEntry(480, 432, PanelSmallFont, grey, 0, {""});
    cursor = kSeatEntry;
    leaveHook = &CMenu::DoNothing;
    frameHook = &CMenu::RefreshNetworkSushiPage;

    // Three rows of four seats and the line below: the cursor moves as on the local page.
    const int rows[3] = {kSeatEntry, kSushiEntry, kSteeringEntry};
    for (int row = 0; row < 3; ++row) {
        for (int p = 0; p < kSeatCount; ++p) {
            const int e = rows[row] + p;
            SetHandler(e, Right, &CMenu::SetCursor, rows[row] + (p + 1) % kSeatCount, {-1});
            SetHandler(e, Left, &CMenu::SetCursor, rows[row] + (p + kSeatCount - 1) % kSeatCount, {-1});
            SetHandler(e, Up, &CMenu::SetCursor, row == 0 ? kActionEntry : rows[row - 1] + p, {-1});
            SetHandler(e, Down, &CMenu::SetCursor, row == 2 ? kActionEntry : rows[row + 1] + p, {-1});
        }
    }
    for (int p = 0; p < kSeatCount; ++p) {
        SetHandler(kSeatEntry + p, Accelerate, &CMenu::ClaimOrReleaseNetworkSeat, p, {});
        SetHandler(kSushiEntry + p, Accelerate, &CMenu::NextNetworkSushi, p, {});
        SetHandler(kSteeringEntry + p, Accelerate, &CMenu::NextNetworkSteering, p, {});
    }
    SetHandler(kActionEntry, Up, &CMenu::SetCursor, kSteeringEntry, {-1});
    SetHandler(kActionEntry, Down, &CMenu::SetCursor, kSeatEntry, {-1});
    SetHandler(kActionEntry, Accelerate, &CMenu::ReadyOrStartNetworkRace, 0, {});
    // The machine's name stands beside the ready line.
    for (const int e : {kActionEntry, kNameEntry}) {
        const int other = e == kActionEntry ? kNameEntry : kActionEntry;
        SetHandler(e, Right, &CMenu::SetCursor, other, {-1});
        SetHandler(e, Left, &CMenu::SetCursor, other, {-1});
    }
    SetHandler(kNameEntry, Up, &CMenu::SetCursor, kSteeringEntry + kSeatCount - 1, {-1});
    SetHandler(kNameEntry, Down, &CMenu::SetCursor, kSeatEntry + kSeatCount - 1, {-1});
    SetHandler(kNameEntry, Accelerate, &CMenu::StartNamingMachine, 0, {});
    for (int e = kSeatEntry; e <= kNameEntry; ++e) SetHandler(e, Brake, &CMenu::LeaveNetworkSushiPage, 0, {});
    RefreshNetworkSushiPage();
}

int CMenu::RefreshNetworkSushiPage() {
    if (network)
        ShowEntryText(kNameEntry, Tr("名前：{1}", {typingHook ? TypedTail(typedText) + "_" : ShownName(network->MachineName())}));
    const LobbyMessage* lobby = LobbyOf(network);
    // Whether friends outside can reach the host straight through its router.
    ShowEntryText(kRouterLine, network ? network->RouterLine() : std::string());
    if (!lobby) {
        ShowEntryText(kCourseLine, "");
        for (int p = 0; p < kSeatCount; ++p) {
            ShowEntryText(kSeatEntry + p, "");
            ShowEntryText(kSushiEntry + p, "");
            ShowEntryText(kSteeringEntry + p, "");
            ShowEntryText(kPingLine + p, "");
            ShowEntryText(kMachineLine + p, "");
            if (HasEntry(kPictureEntry + p)) entries[kPictureEntry + p].content->index = 0;
        }
        ShowEntryText(kStatusLine, network ? network->JoinStatus() : std::string());
        ShowEntryText(kActionEntry, "");
        return 0;
    }
    std::string courseLine = Tr("コース　{1}　　周回数　{2}", {CourseShownName(*lobby), std::to_string(lobby->laps)});
    // A host met through the lobby service shows its invite code beside it.
    if (const std::string invite = network->InviteLine(); !invite.empty()) courseLine += "　　" + invite;
    ShowEntryText(kCourseLine, courseLine);
    for (int p = 0; p < kSeatCount; ++p) {
        const LobbySeat& seat = lobby->seats[static_cast<std::size_t>(p)];
        std::string who = Tr("参加する");
        std::string ping;
        if (Mine(*network, seat)) {
            const int player = network->SeatPlayer(p);
            who = player >= 0 ? PlayerName(player) : Tr("自分");
            ping = Tr("この機械");
        } else if (seat.owner != kNoMachine) {
            const LobbyMachine& owner = lobby->machines[static_cast<std::size_t>(seat.owner)];
            who = ShownName(owner.name);
            ping = seat.owner == 0 ? Tr("ホスト") : std::to_string(owner.pingMs) + "ms";
        } else if (IsComputer(seat.driver)) {
            who = Tr(kComputerNames[static_cast<int>(seat.driver)]);
        }
        ShowEntryText(kSeatEntry + p, who);
        ShowEntryText(kPingLine + p, ping);
        const bool taken = seat.Taken();
        if (HasEntry(kPictureEntry + p)) entries[kPictureEntry + p].content->index = taken ? seat.sushi + 1 : 0;
        ShowEntryText(kSushiEntry + p, taken ? Tr(kSushiNames[seat.sushi]) : "");
        std::string steering = Tr(seat.freeSteering ? "フリー" : "ハンドル");
        if (!taken) steering = network->Hosting() ? Tr("COMにする") : "";
        else if (IsComputer(seat.driver)) steering = Tr(kComputerNames[static_cast<int>(seat.driver)]);
        ShowEntryText(kSteeringEntry + p, steering);
    }
    for (int m = 0; m < kMaxMachines; ++m) {
        const LobbyMachine& machine = lobby->machines[static_cast<std::size_t>(m)];
        std::string line;
        bool seated = false;
        for (const LobbySeat& seat : lobby->seats) seated = seated || seat.owner == m;
        if (machine.present)
            line = Tr(m == 0                                      ? "{1}（ホスト）"
                      : machine.course == CourseHolding::Receiving ? "{1}　受信中"
                      : machine.course == CourseHolding::Lacks     ? "{1}　受信失敗"
                      : !seated                                   ? "{1}　見学"
                      : machine.ready                             ? "{1}　準備OK"
                                                                  : "{1}　準備中",
                      {ShownName(machine.name)});
        // How this machine reaches that one: the same network, direct, or relayed.
        if (const std::string path = network->PathTo(m); machine.present && !path.empty()) line += "　" + path;
        ShowEntryText(kMachineLine + m, line);
    }
    std::string status;
    std::string action = "レース開始";
    if (network->Hosting()) {
        status = network->CanStart() ? "全員の準備ができました" : "参加者の準備を待っています";
    } else if (network->Ready()) {
        status = "ホストの開始を待っています";
        action = "準備を取り消す";
    } else if (HasOwnSeat(*network)) {
        status = "準備ができたら「準備OK」を押してください";
        action = "準備OK";
    } else {
        // Readiness is for a race in a seat: nothing to be ready with yet.
        status = "参加する席を選んでください";
        action = "";
    }
    if (typingHook) status = "名前を入力　Enter：決定　BackSpace：一字消す";
    // A guest receiving the host's course, or unable to take it, says so first.
    const std::string courseWord = typingHook ? std::string() : network->CourseLine();
    ShowEntryText(kStatusLine, courseWord.empty() ? Tr(status) : courseWord);
    // Not ready before the course is here.
    if (!courseWord.empty() && !network->Hosting() && !network->Ready()) action.clear();
    ShowEntryText(kActionEntry, action.empty() ? action : Tr(action));
    return 0;
}

int CMenu::StartNamingMachine(int, const std::vector<int>&) {
    if (!network) return 0;
    typedText = network->MachineName();
    typingHook = &CMenu::TypeMachineName;
    RefreshNetworkSushiPage();
    return 0;
}

// A frame of typing: letters, digits and a few signs add to the name,
// BackSpace takes one off, Enter keeps it (in the players' file, and on
// every machine's screen). An empty name goes back to the account name.
int CMenu::TypeMachineName() {
    if (!input || !network) {
        typingHook = nullptr;
        return 0;
    }
    if (input->keyHoldFrames[kKeyEnter] == 1) {
        const bool blank = typedText.find_first_not_of(' ') == std::string::npos;
        const std::string name = blank ? std::string() : CleanMachineName(typedText);
        SaveMachineName(name);
        network->RenameMachine(name.empty() ? LoadMachineName() : name);
        typingHook = nullptr;
        RefreshNetworkSushiPage();
        return 0;
    }
    if (input->keyHoldFrames[kKeyBackSpace] == 1) EraseLastCharacter(typedText);
    for (const char c : TypedCharacters(*input))
        if (typedText.size() < kMaxNameBytes) typedText += c;
    return 0;
}

int CMenu::ClaimOrReleaseNetworkSeat(int seat, const std::vector<int>&) {
    const LobbySeat* entry = SeatOf(network, seat);
    if (!entry) return 0;
    if (Mine(*network, *entry)) network->ReleaseSeat(seat);
    else if (HostsComputer(*network, *entry)) network->SetComputer(seat, SeatDriver::Player);
    else if (!entry->Taken()) {
        const int player = PressingPlayer(input, *network);
        if (player >= 0) network->ClaimSeat(seat, player);
    }
    return 0;
}

int CMenu::NextNetworkSushi(int seat, const std::vector<int>&) {
    const LobbySeat* entry = SeatOf(network, seat);
    if (entry && (Mine(*network, *entry) || HostsComputer(*network, *entry)))
        network->ChooseRacer(seat, (entry->sushi + 1) % kSushiKinds, entry->freeSteering);
    return 0;
}

int CMenu::NextNetworkSteering(int seat, const std::vector<int>&) {
    const LobbySeat* entry = SeatOf(network, seat);
    if (!entry) return 0;
    if (Mine(*network, *entry)) {
        network->ChooseRacer(seat, entry->sushi, !entry->freeSteering);
    } else if (network->Hosting() && entry->owner == kNoMachine) {
        // Free, then the computer at each level, then free again.
        const int next = (static_cast<int>(entry->driver) + 1) % (static_cast<int>(SeatDriver::ComStrong) + 1);
        network->SetComputer(seat, static_cast<SeatDriver>(next));
    }
    return 0;
}

int CMenu::ReadyOrStartNetworkRace(int, const std::vector<int>&) {
    if (!LobbyOf(network)) return 0;
    if (!network->Hosting()) {
        if (network->Ready() || HasOwnSeat(*network)) network->SetReady(!network->Ready());
        return 0;
    }
    // The race takes over from this page at once.
    if (network->StartRace()) ClearEntries();
    return 0;
}

int CMenu::LeaveNetworkSushiPage(int, const std::vector<int>&) {
    if (network && network->Hosting()) return GoToScene(CourseSelectSetup, {});
    // A guest away from the page is not ready.
    if (network) network->SetReady(false);
    return GoToScene(TitleSetup, {});
}
