/*
 * Builds, drives and draws the menu pages. BuildPage empties the entry list and calls the builder
 * for sceneState, which adds entries and gives them handlers. In HandleInput the frame hook runs
 * first, then either the typing hook or the selected entry's handlers; Draw then paints the list
 * with the cursor's entry marked. Entries are known by their position in the list, so the order in
 * which a builder adds them matters. A handler ends a page through LeavePage, which runs the leave
 * hook while the entries still exist.
 */
#include "menu/menu.h"

#include "menu/scene_state.h"
#include "input/input.h"
#include "media/computer_graphic.h"
#include "media/music.h"
#include "platform/audio/sound.h"
#include "race/course.h"

// Gives every action a callable handler, so HandleInput can call through the table without testing
// for null.
SMenuEntry::SMenuEntry() { handler.fill(&CMenu::NoAction); }

int CMenu::Init() {
    input = CInput::GetInstance();
    graphic = CComputerGraphic::GetInstance();
    music = CMusic::GetInstance();
    course = CCourse::GetInstance();
    return 0;
}

CMenu::~CMenu() { ClearEntries(); }

// The new entry's number is the list size before the call: the first one added is 0, the next 1.
int CMenu::AddStringEntry(int x, int y, int font, int color, int initialIndex, std::vector<std::string> strings) {
    SMenuEntry entry;
    entry.x = x;
    entry.y = y;
    entry.content = std::make_shared<SDC_String>(SMenuData_Strings(font, color, std::move(strings)), initialIndex);
    entries.push_back(std::move(entry));
    return 0;
}

int CMenu::AddGraphicEntry(int x, int y, int initialIndex, double scale, std::vector<int> images) {
    SMenuEntry entry;
    entry.x = x;
    entry.y = y;
    entry.content = std::make_shared<SDC_Graphic>(SMenuData_Graphic(scale, std::move(images)), initialIndex);
    entries.push_back(std::move(entry));
    return 0;
}

int CMenu::AddPictureEntry(int x, int y, int initialIndex, double scale, std::vector<int> pictures) {
    SMenuEntry entry;
    entry.x = x;
    entry.y = y;
    entry.content = std::make_shared<SDC_Graphic>(SMenuData_Graphic(scale, std::move(pictures), true), initialIndex);
    entries.push_back(std::move(entry));
    return 0;
}

// Returns -1 for an entry not added yet or an action out of range, so handlers must be set after
// their entries.
int CMenu::SetHandler(int entry, int action, MenuHandler handler, int arg, std::vector<int> values) {
    if (!HasEntry(entry) || action < 0 || action >= kActionCount) return -1;
    SMenuEntry& target = entries[entry];
    target.handler[action] = handler;
    target.arg[action] = arg;
    target.values[action] = std::move(values);
    return 0;
}

// Covers only the entries present at the time of the call; ones added later stay out of the
// cursor's round.
void CMenu::LinkCursor(int action, int first, int step) {
    const int count = static_cast<int>(entries.size());
    if (action < 0 || action >= kActionCount || first < 0 || first >= count) return;
    const int span = count - first;
    for (int i = first; i < count; ++i) {
        // With 9 entries and first 6 the span is 3: step +1 takes 8 to 9, then back to 6; step -1
        // takes 6 to 5, then on to 8. There is one correction each way, so a step must not exceed
        // the span.
        int target = i + step;
        if (target >= count) target -= span;
        if (target < first) target += span;
        entries[i].handler[action] = &CMenu::SetCursor;
        entries[i].arg[action] = target;
    }
}

void CMenu::SetCancelToScene(int first, int scene, const std::vector<int>& values) {
    for (int i = first; i < static_cast<int>(entries.size()); ++i) SetHandler(i, Brake, &CMenu::GoToScene, scene, values);
}

void CMenu::ClearEntries() {
    entries.clear();
    typingHook = nullptr;
}

void CMenu::BuildPage() {
    // The page left before has emptied the list; a stale one would shift every entry number.
    ClearEntries();
    frameHook = nullptr;
    // The search for games on this network lasts while its page is shown.
    if (sceneState != LanGamesSetup) lanSearch.reset();
    // The course page is where a cup ends up when it is left, from a race or
    // between races; the title and a network game know of no cup either.
    if (sceneState == TitleSetup || sceneState == CourseSelectSetup || network) cup.reset();
    switch (sceneState) {
        case TitleSetup: BuildTitlePage(); break;
        case CourseSelectSetup: BuildCourseSelectPage(); break;
        case SushiSelectSetup:
            if (network) BuildNetworkSushiPage();
            else BuildSushiSelectPage();
            break;
        case ResultSetup: BuildResultPage(); break;
        case KeyConfigSetup: BuildKeyConfigPage(); break;
        case OptionsSetup: BuildOptionsPage(); break;
        case StandingsSetup: BuildStandingsPage(); break;
        case PodiumSetup: BuildPodiumPage(); break;
        case NetworkMenuSetup: BuildNetworkMenuPage(); break;
        case CodeEntrySetup: BuildCodeEntryPage(); break;
        case LanGamesSetup: BuildLanGamesPage(); break;
        default: break;
    }
}

int CMenu::HandleInput() {
    if (frameHook) (this->*frameHook)();
    if (typingHook) {
        (this->*typingHook)();
        return 0;
    }
    if (!input) return 0;
    for (int action = 0; action < kActionCount; ++action) {
        // Only a count of exactly 1 acts, so a key held on into higher counts does not repeat.
        if (input->MenuHoldFrames(action) != 1) continue;
        // A handler earlier in this frame may have left the page.
        if (!HasEntry(cursor)) continue;
        const SMenuEntry& selected = entries[cursor];
        const MenuHandler handler = selected.handler[action];
        const int arg = selected.arg[action];
        // A copy: the handler may clear the entry that owns the list.
        const std::vector<int> values = selected.values[action];
        if (handler != &CMenu::NoAction) PlayActionSound(action);
        (this->*handler)(arg, values);
    }
    return 0;
}

int CMenu::Draw() {
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const SMenuEntry& entry = entries[i];
        if (entry.content) entry.content->Draw(entry.x, entry.y, i == cursor);
    }
    return 0;
}

void CMenu::PlayActionSound(int action) const {
    if (!music) return;
    const int slot = action == Accelerate ? MenuConfirmSound : action == Brake ? MenuCancelSound : MenuMoveSound;
    PlaySoundHandle(music->sounds[slot], PlayOnce, 1);
}

bool CMenu::HasEntry(int entry) const { return entry >= 0 && entry < static_cast<int>(entries.size()); }

int CMenu::EntryIndex(int entry) const {
    if (!HasEntry(entry) || !entries[entry].content) return -1;
    return entries[entry].content->index;
}

std::string CMenu::EntryText(int entry) const {
    if (!HasEntry(entry)) return {};
    const auto* text = dynamic_cast<const SDC_String*>(entries[entry].content.get());
    return text ? text->Text() : std::string();
}

int CMenu::RunLeaveHook() { return leaveHook ? (this->*leaveHook)() : 0; }

// The order matters: hooks such as ApplyCourseChoice read the chosen indexes from the entries, and
// the last drawing needs them too, so clearing comes last.
void CMenu::LeavePage() {
    RunLeaveHook();
    Draw();
    ClearEntries();
}

int CMenu::DoNothing() { return 0; }
