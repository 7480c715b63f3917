// The title page: start, key configuration, quit; after a network game,
// why it ended.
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
    AddStringEntry(480, 400, MenuFont, white, 0, {Tr("ゲーム開始")});
    AddStringEntry(480, 450, MenuFont, white, 0, {Tr("キーコンフィグ")});
    AddStringEntry(480, 500, MenuFont, white, 0, {Tr("ゲーム終了")});
    cursor = 2;
    leaveHook = &CMenu::DoNothing;

    constexpr int kQuitEntry = 4;
    // A guest of a network game goes straight to the seats; the host chooses the course first.
    const bool guest = network && !network->Hosting();
    SetHandler(2, Accelerate, &CMenu::GoToScene, guest ? SushiSelectSetup : CourseSelectSetup, {-1});
    SetHandler(2, Brake, &CMenu::SetCursor, kQuitEntry, {-1});
    SetHandler(3, Accelerate, &CMenu::GoToScene, KeyConfigSetup, {-1});
    SetHandler(3, Brake, &CMenu::SetCursor, kQuitEntry, {-1});
    SetHandler(kQuitEntry, Accelerate, &CMenu::GoToScene, Quit, {-1});
    SetHandler(kQuitEntry, Brake, &CMenu::GoToScene, Quit, {-1});
    LinkCursor(Down, 2, +1);
    LinkCursor(Up, 2, -1);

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
