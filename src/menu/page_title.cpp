// The title page: start, key configuration, quit; after a network game,
// why it ended.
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

    // Why a network game ended, until a key is pressed or for a few seconds.
    std::string notice = std::exchange(titleNotice, std::string());
    if (!notice.empty()) {
        AddStringEntry(480, 560, PanelSmallFont, PackColor(255, 255, 160), 0, {std::move(notice)});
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
