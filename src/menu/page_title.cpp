// The title page: start, key configuration, quit.
#include "app/scene_state.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/menu.h"
#include "platform/render/graphics.h"

void CMenu::BuildTitlePage() {
    const int white = PackColor(255, 255, 255);
    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddGraphicEntry(480, 200, 0, 0.33, {TitleLogoImage});
    AddStringEntry(480, 400, MenuFont, white, 0, {"ゲーム開始"});
    AddStringEntry(480, 450, MenuFont, white, 0, {"キーコンフィグ"});
    AddStringEntry(480, 500, MenuFont, white, 0, {"ゲーム終了"});
    cursor = 2;
    leaveHook = &CMenu::DoNothing;

    constexpr int kQuitEntry = 4;
    SetHandler(2, Accelerate, &CMenu::GoToScene, CourseSelectSetup, {-1});
    SetHandler(2, Brake, &CMenu::SetCursor, kQuitEntry, {-1});
    SetHandler(3, Accelerate, &CMenu::GoToScene, KeyConfigSetup, {-1});
    SetHandler(3, Brake, &CMenu::SetCursor, kQuitEntry, {-1});
    SetHandler(kQuitEntry, Accelerate, &CMenu::GoToScene, Quit, {-1});
    SetHandler(kQuitEntry, Brake, &CMenu::GoToScene, Quit, {-1});
    LinkCursor(Down, 2, +1);
    LinkCursor(Up, 2, -1);
}
