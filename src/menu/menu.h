#pragma once
// The menu pages: a flat list of entries, each a drawable choice plus one
// handler per input action. Pages are built from data; moving the cursor,
// changing a choice and leaving the page are all handlers.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/singleton_template.h"
#include "input/input_action.h"
#include "menu/cup.h"
#include "menu/draw_content.h"
#include "net/lan_search.h"

class CInput;
class CComputerGraphic;
class CMusic;
class CCourse;
class CMenu;
class NetworkLobby;

// (arg, values) -> 0. The values are the entry's own list for the action.
using MenuHandler = int (CMenu::*)(int arg, const std::vector<int>& values);
using LeaveHook = int (CMenu::*)();

struct SMenuEntry {
    int x = 0;
    int y = 0;
    std::shared_ptr<CDrawContent> content;
    std::array<MenuHandler, kActionCount> handler;
    std::array<int, kActionCount> arg{};
    std::array<std::vector<int>, kActionCount> values;

    SMenuEntry();
};

class CMenu : public SingletonTemplate<CMenu> {
public:
    int Init() override;
    ~CMenu() override;

    // Page building.
    int AddStringEntry(int x, int y, int font, int color, int initialIndex, std::vector<std::string> strings);
    int AddGraphicEntry(int x, int y, int initialIndex, double scale, std::vector<int> images);
    // The same with image handles instead of image slots.
    int AddPictureEntry(int x, int y, int initialIndex, double scale, std::vector<int> pictures);
    int SetHandler(int entry, int action, MenuHandler handler, int arg, std::vector<int> values);
    // Every entry from `first` on moves the cursor `step` entries along,
    // wrapping within first..last.
    void LinkCursor(int action, int first, int step);
    void SetCancelToScene(int first, int scene, const std::vector<int>& values);
    void ClearEntries();

    // Per frame.
    void BuildPage();
    int HandleInput();
    int Draw();

    // Handlers.
    int NoAction(int arg, const std::vector<int>& values);
    int SetCursor(int arg, const std::vector<int>& values);
    int GoToScene(int arg, const std::vector<int>& values);
    int ChangeValue(int arg, const std::vector<int>& values);
    int ToggleDevice(int arg, const std::vector<int>& values);
    int CaptureKey(int arg, const std::vector<int>& values);
    // Shows a copy of `data` (first text) on entry values[0], -1 = selected.
    int SetEntryText(const SMenuData_Strings& data, const std::vector<int>& values);
    // The course page's way on: only with a course that can be raced.
    int GoToSushiIfRaceable(int arg, const std::vector<int>& values);

    // The network sushi page (page_network_sushi.cpp).
    int ClaimOrReleaseNetworkSeat(int seat, const std::vector<int>& values);
    int NextNetworkSushi(int seat, const std::vector<int>& values);
    int NextNetworkSteering(int seat, const std::vector<int>& values);
    int ReadyOrStartNetworkRace(int arg, const std::vector<int>& values);
    int LeaveNetworkSushiPage(int arg, const std::vector<int>& values);
    int StartNamingMachine(int arg, const std::vector<int>& values);
    int AskToHost(int arg, const std::vector<int>& values);
    int AddCodeCharacter(int arg, const std::vector<int>& values);
    int EraseCodeCharacter(int arg, const std::vector<int>& values);
    int StartTypingCode(int arg, const std::vector<int>& values);
    int AskToJoinByCode(int arg, const std::vector<int>& values);
    int AskToJoinLanGame(int arg, const std::vector<int>& values);
    // The options page (page_options.cpp): steps the option of a row
    // (values[0] = +1 or -1), applies it and keeps it.
    int ChangeOption(int row, const std::vector<int>& values);
    // The texts, the pictures with words and the key names in the language
    // the options give.
    void UseGameLanguage();

    // Cups (page_cup.cpp): on to the cup's next race; out of the cup to the
    // course page.
    int NextCupRace(int arg, const std::vector<int>& values);
    int LeaveCup(int arg, const std::vector<int>& values);

    // Leave hooks.
    int DoNothing();
    int ApplyCourseChoice();
    int ApplySushiChoice();
    int SaveKeyConfigHook();
    int ScoreCupRace();

    // The current choice of an entry's content; -1 when there is no such entry.
    int EntryIndex(int entry) const;
    // The text an entry shows now; "" for pictures and missing entries.
    std::string EntryText(int entry) const;

    CInput* input = nullptr;
    CComputerGraphic* graphic = nullptr;
    CMusic* music = nullptr;
    CCourse* course = nullptr;
    std::vector<SMenuEntry> entries;
    LeaveHook leaveHook = &CMenu::DoNothing;
    // Run every frame before the input: pages that show what changes by itself.
    LeaveHook frameHook = nullptr;
    // While text is typed (a machine's name), run every frame instead of the
    // entries' handlers: the keys type.
    LeaveHook typingHook = nullptr;
    std::string typedText;
    int cursor = 0;
    // Frames the title page's notice has been shown.
    int noticeFrames = 0;
    // The entry selected when the key configuration page is built again after
    // a device switch (-1: the page opens on player 1's device).
    int keyConfigCursor = -1;
    // The same for the options page built again in another language.
    int optionsCursor = -1;
    // The lobby of the network game under way; null outside one. The game
    // sets it when a network game opens and closes.
    NetworkLobby* network = nullptr;
    // Why the last network game ended, for the title page to show once.
    std::string titleNotice;
    // A network game the players asked for on the network pages (a host, or
    // a guest of the code), for the game to open; taken once.
    struct NetworkRequest {
        bool host = false;
        std::string code;
        std::string address;  // a game on this network, joined as it is
        int port = 0;
    };
    std::optional<NetworkRequest> networkRequest;
    // The lobby service the game would meet through ("host:port"; empty: none).
    std::string lobbyName;
    // The invite code being entered.
    std::string enteredCode;
    // The search for games on this network while its page is open, and where
    // it asks (the broadcast address; one machine's in tests).
    std::unique_ptr<LanSearch> lanSearch;
    NetAddress lanTarget = kLanBroadcast;
    // The cup chosen on the course page (-1: a single race), and the cup
    // under way, from its first race's start to its podium. A cup is this
    // machine's own: none is offered or run in a network game.
    int chosenCup = -1;
    std::optional<Cup> cup;

private:
    void BuildTitlePage();
    void BuildCourseSelectPage();
    void BuildSushiSelectPage();
    void BuildResultPage();
    void BuildKeyConfigPage();
    void BuildNetworkSushiPage();
    void BuildOptionsPage();
    void BuildStandingsPage();
    void BuildPodiumPage();
    void BuildNetworkMenuPage();
    void BuildCodeEntryPage();
    void BuildLanGamesPage();
    int RefreshLanGamesPage();
    int RefreshCodeEntryPage();
    int TypeInviteCode();
    void LeaveToCoursePage();

    // Frame hooks.
    int RefreshNetworkSushiPage();
    int PushNetworkCourseChoice();
    int FadeTitleNotice();
    int TypeMachineName();
    int RefreshOptionsPage();
    // The entry's text, changed only when it differs (font and colour kept).
    void ShowEntryText(int entry, const std::string& text);

    bool HasEntry(int entry) const;
    int RunLeaveHook();
    void PlayActionSound(int action) const;
    // Leaving the page: the hook, a last drawing, then the page is gone.
    void LeavePage();
    // The selected entry's text data with `text` as its only string.
    SMenuData_Strings SelectedTextWith(const std::string& text) const;
};
