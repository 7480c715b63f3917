// The title page: start, key configuration, options, quit; after a network game,
// why it ended.
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "menu/scene_state.h"
#include "input/input.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/menu.h"
#include "net/network_lobby.h"
#include "platform/render/graphics.h"
#include "platform/text/catalogue.h"

void CMenu::BuildTitlePage() {
    const int white = PackColor(255, 255, 255);
    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddGraphicEntry(480, 200, 0, 0.33, {TitleLogoImage});
    // The options came later: their entry follows quit's (and the notice's),
    // drawn above quit.
    // Five choices in the room four had: 36 pixels apart, quit's line still
    // above the frame's foot.
    AddStringEntry(480, 400, MenuFont, white, 0, {Tr("ゲーム開始")});
    AddStringEntry(480, 436, MenuFont, white, 0, {Tr("キーコンフィグ")});
    AddStringEntry(480, 544, MenuFont, white, 0, {Tr("ゲーム終了")});
    cursor = 2;
    leaveHook = &CMenu::DoNothing;

    // Why a network game ended, until a key is pressed or for a few seconds:
    // between the logo and the choices, well inside the gold frame, in as
    // many lines as it takes to stay within it.
    std::string notice = std::exchange(titleNotice, std::string());
    if (!notice.empty()) {
        constexpr int kNoticeTop = 326;    // below the logo
        constexpr int kNoticeWidth = 860;  // the frame's inner line is at x = 18..942
        constexpr int kNoticeLines = 3;    // down to y = 392, above "ゲーム開始"
        SMenuEntry entry;
        entry.x = 480;
        entry.y = kNoticeTop;
        entry.content = std::make_shared<SDC_TextBlock>(
            SMenuData_Strings(PanelSmallFont, PackColor(255, 255, 160), {std::move(notice)}), kNoticeWidth, kNoticeLines);
        entries.push_back(std::move(entry));
        noticeFrames = 0;
        frameHook = &CMenu::FadeTitleNotice;
    }

    const int optionsEntry = static_cast<int>(entries.size());
    AddStringEntry(480, 472, MenuFont, white, 0, {Tr("オプション")});
    // Network play came last: drawn between the options and quit.
    const int networkEntry = static_cast<int>(entries.size());
    AddStringEntry(480, 508, MenuFont, white, 0, {Tr("ネット対戦")});
    constexpr int kStartEntry = 2, kKeyConfigEntry = 3, kQuitEntry = 4;
    // A guest of a network game goes straight to the seats; the host chooses the course first.
    const bool guest = network && !network->Hosting();
    SetHandler(kStartEntry, Accelerate, &CMenu::GoToScene, guest ? SushiSelectSetup : CourseSelectSetup, {-1});
    SetHandler(kKeyConfigEntry, Accelerate, &CMenu::GoToScene, KeyConfigSetup, {-1});
    SetHandler(optionsEntry, Accelerate, &CMenu::GoToScene, OptionsSetup, {-1});
    // Within a network game already, its pages are where "ゲーム開始" leads.
    SetHandler(networkEntry, Accelerate, &CMenu::GoToScene,
               network ? (guest ? SushiSelectSetup : CourseSelectSetup) : NetworkMenuSetup, {-1});
    SetHandler(kQuitEntry, Accelerate, &CMenu::GoToScene, Quit, {-1});
    for (int entry : {kStartEntry, kKeyConfigEntry, optionsEntry, networkEntry}) SetHandler(entry, Brake, &CMenu::SetCursor, kQuitEntry, {-1});
    SetHandler(kQuitEntry, Brake, &CMenu::GoToScene, Quit, {-1});
    // Top to bottom as drawn, round from the last to the first.
    const int order[] = {kStartEntry, kKeyConfigEntry, optionsEntry, networkEntry, kQuitEntry};
    constexpr int kCount = static_cast<int>(std::size(order));
    for (int i = 0; i < kCount; ++i) {
        SetHandler(order[i], Down, &CMenu::SetCursor, order[(i + 1) % kCount], {-1});
        SetHandler(order[i], Up, &CMenu::SetCursor, order[(i + kCount - 1) % kCount], {-1});
    }
}

int CMenu::FadeTitleNotice() {
    constexpr int kNoticeEntry = 5;
    constexpr int kNoticeFrames = 8 * 60;
    bool pressed = false;
    for (int action = 0; input && action < kActionCount; ++action) pressed = pressed || input->MenuHoldFrames(action) == 1;
    if (++noticeFrames > kNoticeFrames || pressed) {
        ShowEntryText(kNoticeEntry, "");
        frameHook = nullptr;
    }
    return 0;
}
