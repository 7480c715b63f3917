// Network play from the title page: host a game (with an invite code when a
// lobby service is set), or join a friend's game by its code, typed on the
// keyboard or picked from a grid of its characters with any pad.
#include <cstring>
#include <string>
#include <vector>

#include "input/input.h"
#include "input/input_action.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/menu.h"
#include "menu/scene_state.h"
#include "menu/typed_text.h"
#include "net/invite_message.h"
#include "platform/render/graphics.h"
#include "platform/system.h"
#include "platform/text/catalogue.h"

namespace {
// The network page.
constexpr int kHostEntry = 2;
// These numbers match the order of the Add calls in BuildNetworkMenuPage, after the background at
// 0 and the title at 1.
constexpr int kJoinEntry = 3;
constexpr int kLanEntry = 4;
constexpr int kBackEntry = 5;
// The page of games on this network: six lines, back, and a line of status.
constexpr int kLanLines = 6;
constexpr int kLanFirst = 2;
// With six lines from entry 2, the games take 2 to 7, back is 8 and the status 9.
// BuildLanGamesPage has to add its entries in that order.
constexpr int kLanBack = kLanFirst + kLanLines;
constexpr int kLanStatus = kLanBack + 1;
// The code's page: the code being typed, the grid of its 32 characters in
// four rows of eight, then join, erase and back.
constexpr int kCodeLine = 2;
constexpr int kGridFirst = 3;
constexpr int kGridColumns = 8;
constexpr int kGridRows = 4;
constexpr int kJoinCodeEntry = kGridFirst + kGridColumns * kGridRows;
constexpr int kEraseEntry = kJoinCodeEntry + 1;
constexpr int kCodeBackEntry = kJoinCodeEntry + 2;
constexpr int kCodeStatusLine = kJoinCodeEntry + 3;

// The code so far, its missing characters as underscores.
std::string ShownCode(const std::string& code) {
    std::string shown;
    for (std::size_t i = 0; i < kInviteCodeLength; ++i) {
        // The space before the fourth character is for display only; enteredCode never holds it.
        // "7K2M" is shown as "7K2 M", with an underscore for each character still to come.
        if (i == 3) shown += ' ';
        shown += i < code.size() ? code[i] : '_';
    }
    return shown;
}

// A typed character as it goes into a code: capitals, I and L as 1, O as 0;
// nothing for one that cannot be in a code.
char CodeCharacter(char typed) {
    // Capitals come first, so that the replacements below need to test one case only: 'l' becomes
    // 'L' and then '1'.
    if (typed >= 'a' && typed <= 'z') typed = static_cast<char>(typed - 'a' + 'A');
    if (typed == 'I' || typed == 'L') typed = '1';
    if (typed == 'O') typed = '0';
    // strchr also matches the terminating null, hence the separate test for it. A null result
    // tells TypeInviteCode to drop the character.
    return typed != '\0' && std::strchr(kInviteAlphabet, typed) ? typed : '\0';
}
}  // namespace

void CMenu::BuildNetworkMenuPage() {
    const int white = PackColor(255, 255, 255);
    const int grey = PackColor(200, 200, 200);
    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 30, TitleFont, PackColor(255, 128, 255), 0, {Tr("ネット対戦")});
    AddStringEntry(480, 220, MenuFont, white, 0, {Tr("ゲームを開く")});
    AddStringEntry(480, 270, MenuFont, white, 0, {Tr("招待コードで参加")});
    AddStringEntry(480, 320, MenuFont, white, 0, {Tr("このネットワークのゲーム")});
    AddStringEntry(480, 370, MenuFont, white, 0, {Tr("戻る")});
    AddStringEntry(480, 460, PanelSmallFont, grey, 0,
                   {lobbyName.empty() ? Tr("ロビーサービスが設定されていません（Network.cfg）")
                                      : Tr("ロビーサービス：{1}", {lobbyName})});
    cursor = kHostEntry;
    leaveHook = &CMenu::DoNothing;
    SetHandler(kHostEntry, Accelerate, &CMenu::AskToHost, 0, {});
    SetHandler(kJoinEntry, Accelerate, &CMenu::GoToScene, CodeEntrySetup, {});
    SetHandler(kLanEntry, Accelerate, &CMenu::GoToScene, LanGamesSetup, {});
    SetHandler(kBackEntry, Accelerate, &CMenu::GoToScene, TitleSetup, {});
    // The cursor's order, as a ring of four. Adding 3 modulo 4 steps back by one without going
    // negative: from the host entry, i = 0, Up gives index 3, the back entry.
    const int order[] = {kHostEntry, kJoinEntry, kLanEntry, kBackEntry};
    for (int i = 0; i < 4; ++i) {
        SetHandler(order[i], Down, &CMenu::SetCursor, order[(i + 1) % 4], {-1});
        SetHandler(order[i], Up, &CMenu::SetCursor, order[(i + 3) % 4], {-1});
        SetHandler(order[i], Brake, &CMenu::GoToScene, TitleSetup, {});
    }
}

int CMenu::AskToHost(int, const std::vector<int>&) {
    // The handlers only leave a request here and start no connection themselves. It takes three
    // forms: true for hosting, false with an invite code, or false with an address and port for a
    // game on this network.
    networkRequest = NetworkRequest{true, "", "", 0};
    return 0;
}

void CMenu::BuildCodeEntryPage() {
    const int white = PackColor(255, 255, 255);
    const int grey = PackColor(200, 200, 200);
    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 30, TitleFont, PackColor(255, 128, 255), 0, {Tr("招待コードで参加")});
    // Left empty, like the status line below, until RefreshCodeEntryPage fills both at the end of
    // the build.
    AddStringEntry(480, 130, MenuFont, PackColor(255, 255, 160), 0, {""});
    // Added row by row, so that entry kGridFirst + n shows character n of kInviteAlphabet.
    // AddCodeCharacter is given the same n and relies on this order.
    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column)
            AddStringEntry(200 + 80 * column, 210 + 50 * row, MenuFont, white, 0,
                           {std::string(1, kInviteAlphabet[row * kGridColumns + column])});
    AddStringEntry(480, 430, MenuFont, white, 0, {Tr("参加する")});
    AddStringEntry(480, 470, MenuFont, white, 0, {Tr("一字消す")});
    AddStringEntry(480, 510, MenuFont, white, 0, {Tr("戻る")});
    AddStringEntry(480, 550, PanelSmallFont, grey, 0, {""});
    // Each build starts with an empty code, so nothing remains from an earlier visit.
    enteredCode.clear();
    cursor = kCodeLine;
    leaveHook = &CMenu::DoNothing;
    frameHook = &CMenu::RefreshCodeEntryPage;

    // The code's line types from the keyboard; below it the grid, then the actions.
    SetHandler(kCodeLine, Accelerate, &CMenu::StartTypingCode, 0, {});
    SetHandler(kCodeLine, Down, &CMenu::SetCursor, kGridFirst, {-1});
    SetHandler(kCodeLine, Up, &CMenu::SetCursor, kCodeBackEntry, {-1});
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            // For row 2, column 5 this is 3 + 16 + 5 = 24, and the character's index is 21.
            const int entry = kGridFirst + row * kGridColumns + column;
            SetHandler(entry, Accelerate, &CMenu::AddCodeCharacter, row * kGridColumns + column, {});
            // Inside the grid Brake takes a character off; on the other entries, set further down,
            // it leaves the page.
            SetHandler(entry, Brake, &CMenu::EraseCodeCharacter, 0, {});
            // Left and Right wrap within the row. From column 0, (0 + 7) % 8 = 7, so in row 2
            // entry 19 leads to entry 26.
            SetHandler(entry, Left, &CMenu::SetCursor, kGridFirst + row * kGridColumns + (column + kGridColumns - 1) % kGridColumns, {-1});
            SetHandler(entry, Right, &CMenu::SetCursor, kGridFirst + row * kGridColumns + (column + 1) % kGridColumns, {-1});
            // Up and Down keep the column inside the grid, but from its top and bottom rows they
            // lead to single entries, where the column is lost.
            SetHandler(entry, Up, &CMenu::SetCursor, row == 0 ? kCodeLine : entry - kGridColumns, {-1});
            SetHandler(entry, Down, &CMenu::SetCursor, row == kGridRows - 1 ? kJoinCodeEntry : entry + kGridColumns, {-1});
        }
    }
    SetHandler(kJoinCodeEntry, Accelerate, &CMenu::AskToJoinByCode, 0, {});
    SetHandler(kEraseEntry, Accelerate, &CMenu::EraseCodeCharacter, 0, {});
    SetHandler(kCodeBackEntry, Accelerate, &CMenu::GoToScene, NetworkMenuSetup, {});
    // Up from join enters the last row at its first column, entry 3 + 24 = 27.
    SetHandler(kJoinCodeEntry, Up, &CMenu::SetCursor, kGridFirst + (kGridRows - 1) * kGridColumns, {-1});
    SetHandler(kJoinCodeEntry, Down, &CMenu::SetCursor, kEraseEntry, {-1});
    SetHandler(kEraseEntry, Up, &CMenu::SetCursor, kJoinCodeEntry, {-1});
    SetHandler(kEraseEntry, Down, &CMenu::SetCursor, kCodeBackEntry, {-1});
    SetHandler(kCodeBackEntry, Up, &CMenu::SetCursor, kEraseEntry, {-1});
    SetHandler(kCodeBackEntry, Down, &CMenu::SetCursor, kCodeLine, {-1});
    for (const int entry : {kCodeLine, kJoinCodeEntry, kEraseEntry, kCodeBackEntry})
        SetHandler(entry, Brake, &CMenu::GoToScene, NetworkMenuSetup, {});
    RefreshCodeEntryPage();
}

// Runs as the frame hook and also directly after each change to the code. It rebuilds both texts
// from enteredCode, typingHook and lobbyName, so callers change those and never the lines
// themselves.
int CMenu::RefreshCodeEntryPage() {
    std::string line = Tr("コード：{1}", {ShownCode(enteredCode)});
    // A set typingHook doubles as the sign that typing is on; it adds the marker here and picks
    // the status below, ahead of the notice about a lobby service not being set.
    if (typingHook) line += " <";
    ShowEntryText(kCodeLine, line);
    std::string status = Tr("コードの行でEnter：キーで入力　文字を選んで決定：一字ずつ入力");
    if (typingHook) status = Tr("コードを入力　Enter：参加　BackSpace：一字消す");
    else if (lobbyName.empty()) status = Tr("ロビーサービスが設定されていません（Network.cfg）");
    ShowEntryText(kCodeStatusLine, status);
    return 0;
}

int CMenu::AddCodeCharacter(int index, const std::vector<int>&) {
    // The limit of 32 is the size of the grid. With a full code or an index outside the grid
    // nothing is added.
    if (enteredCode.size() < kInviteCodeLength && index >= 0 && index < 32) enteredCode += kInviteAlphabet[index];
    // The last character: on to joining.
    if (enteredCode.size() == kInviteCodeLength) SetCursor(kJoinCodeEntry, {-1});
    RefreshCodeEntryPage();
    return 0;
}

int CMenu::EraseCodeCharacter(int, const std::vector<int>&) {
    // Serves both Brake in the grid and the erase entry; on an empty code it changes nothing.
    if (!enteredCode.empty()) enteredCode.pop_back();
    RefreshCodeEntryPage();
    return 0;
}

int CMenu::StartTypingCode(int, const std::vector<int>&) {
    // enteredCode is kept, so typing goes on after characters picked from the grid. The mode lasts
    // until TypeInviteCode clears the hook.
    typingHook = &CMenu::TypeInviteCode;
    RefreshCodeEntryPage();
    return 0;
}

int CMenu::AskToJoinByCode(int, const std::vector<int>&) {
    // An incomplete code leaves networkRequest as it was, and the page stays open for more
    // characters.
    if (enteredCode.size() == kInviteCodeLength) networkRequest = NetworkRequest{false, enteredCode, "", 0};
    return 0;
}

// A frame of typing the code: letters and digits go in (read as a code is
// read), BackSpace takes one off, Enter joins with a whole code or stops typing.
int CMenu::TypeInviteCode() {
    if (!input) {
        typingHook = nullptr;
        return 0;
    }
    // A hold count of 1 is the first frame of a press, so holding Enter does not act again. This
    // frame returns early: BackSpace and letters pressed along with Enter are not read.
    if (input->keyHoldFrames[kKeyEnter] == 1) {
        // Cleared before the refresh, so that the code's line loses its typing marker at once.
        // With an incomplete code, typing ends but the characters stay.
        typingHook = nullptr;
        RefreshCodeEntryPage();
        if (enteredCode.size() == kInviteCodeLength) networkRequest = NetworkRequest{false, enteredCode, "", 0};
        return 0;
    }
    // One character for each press, however long the key is held. It comes before the typed
    // characters, so a full code can lose its last one and take a new one in the same frame.
    if (input->keyHoldFrames[kKeyBackSpace] == 1 && !enteredCode.empty()) enteredCode.pop_back();
    for (const char typed : TypedCharacters(*input))
        if (const char c = CodeCharacter(typed); c && enteredCode.size() < kInviteCodeLength) enteredCode += c;
    RefreshCodeEntryPage();
    return 0;
}

void CMenu::BuildLanGamesPage() {
    const int white = PackColor(255, 255, 255);
    const int grey = PackColor(200, 200, 200);
    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 30, TitleFont, PackColor(255, 128, 255), 0, {Tr("このネットワークのゲーム")});
    for (int i = 0; i < kLanLines; ++i) AddStringEntry(480, 150 + 50 * i, MenuFont, white, 0, {""});
    AddStringEntry(480, 480, MenuFont, white, 0, {Tr("戻る")});
    AddStringEntry(480, 540, PanelSmallFont, grey, 0, {""});
    // No game has been found yet, so the cursor starts on the one entry that already does
    // something.
    cursor = kLanBack;
    leaveHook = &CMenu::DoNothing;
    frameHook = &CMenu::RefreshLanGamesPage;
    // The lines and back form a ring: Down from 8 leads to 2 and Up from 2 leads to 8. Empty lines
    // can be reached too; AskToJoinLanGame ignores a press on them.
    for (int entry = kLanFirst; entry <= kLanBack; ++entry) {
        SetHandler(entry, Down, &CMenu::SetCursor, entry == kLanBack ? kLanFirst : entry + 1, {-1});
        SetHandler(entry, Up, &CMenu::SetCursor, entry == kLanFirst ? kLanBack : entry - 1, {-1});
        SetHandler(entry, Brake, &CMenu::GoToScene, NetworkMenuSetup, {});
        // The handler gets the place in the list of games, not the entry number: entry 4 is game
        // 2, counted from 0.
        if (entry < kLanBack) SetHandler(entry, Accelerate, &CMenu::AskToJoinLanGame, entry - kLanFirst, {});
    }
    SetHandler(kLanBack, Accelerate, &CMenu::GoToScene, NetworkMenuSetup, {});
    // A new search for each build replaces the one from an earlier visit.
    lanSearch = std::make_unique<LanSearch>(lanTarget);
    std::string error;
    // From here on a null lanSearch means that searching is impossible; the refresh and the join
    // handler both test for it.
    if (!lanSearch->Open(error)) lanSearch.reset();
    RefreshLanGamesPage();
}

int CMenu::RefreshLanGamesPage() {
    // Stands in for the list when there is no search, so the loop below blanks every line without
    // a case of its own.
    const std::vector<LanGame> none;
    // The search is given the current time on each refresh, before its list is read.
    if (lanSearch) lanSearch->Update(NowMilliseconds());
    const std::vector<LanGame>& games = lanSearch ? lanSearch->Games() : none;
    // Lines past the end of the list are cleared, which also removes games that have gone. Games
    // after the sixth are not shown.
    for (int i = 0; i < kLanLines; ++i) {
        const auto at = static_cast<std::size_t>(i);
        ShowEntryText(kLanFirst + i, at < games.size()
                                         ? Tr("{1}　{2}台", {games[at].name, std::to_string(games[at].machines)})
                                         : std::string());
    }
    ShowEntryText(kLanStatus, !lanSearch       ? Tr("このネットワークを探せません")
                              : games.empty() ? Tr("ゲームを探しています…")
                                              : Tr("参加するゲームを選んでください"));
    return 0;
}

int CMenu::AskToJoinLanGame(int index, const std::vector<int>&) {
    if (!lanSearch || index < 0 || static_cast<std::size_t>(index) >= lanSearch->Games().size()) return 0;
    const LanGame& game = lanSearch->Games()[static_cast<std::size_t>(index)];
    const std::string address = AddressText(game.address);
    // The request holds host and port apart, so the text is cut at its first colon. Without a
    // colon, find gives npos and substr keeps the whole text.
    networkRequest = NetworkRequest{false, "", address.substr(0, address.find(':')), game.address.port};
    return 0;
}
