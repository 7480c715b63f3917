// The key configuration page: each player's device and six bindings.
#include <string>

#include "menu/scene_state.h"
#include "input/input.h"
#include "input/key_names.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "menu/menu.h"
#include "platform/render/graphics.h"
#include "platform/text/catalogue.h"

namespace {
// The numbers follow the order in which BuildKeyConfigPage adds its entries: background 0, title
// 1, player names 2 to 5, action names 6 to 11, back 12, then the players' columns. An entry added
// or moved there shifts them.
constexpr int kBackEntry = 12;
constexpr int kFirstDeviceEntry = 13;
constexpr int kColumnLength = 1 + kActionCount;  // device, then the bindings

int ColumnX(int player) { return 250 + 200 * player; }
// Entry number of a player's device line, with the bindings directly after it. A column has 1 + 6
// = 7 entries, so player 2, counted from 0, starts at 13 + 7 * 2 = 27.
int DeviceEntry(int player) { return kFirstDeviceEntry + kColumnLength * player; }
}  // namespace

void CMenu::BuildKeyConfigPage() {
    const int white = PackColor(255, 255, 255);
    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 50, TitleFont, PackColor(255, 128, 255), 0, {Tr("キーコンフィグ")});
    const std::string playerNames[kPlayerCount] = {Tr("一人目"), Tr("二人目"), Tr("三人目"), Tr("四人目")};
    for (int p = 0; p < kPlayerCount; ++p) AddStringEntry(ColumnX(p), 90, MenuFont, white, 0, {playerNames[p]});
    const std::string actionNames[kActionCount] = {Tr("アクセル"), Tr("ブレーキ"), Tr("上"), Tr("下"), Tr("左"), Tr("右")};
    for (int a = 0; a < kActionCount; ++a) AddStringEntry(80, 180 + 40 * a, MenuFont, white, 0, {actionNames[a]});
    AddStringEntry(480, 490, MenuFont, white, 0, {Tr("タイトルに戻る")});
    for (int p = 0; p < kPlayerCount; ++p) {
        const int device = input ? input->GetDevice(p) : Keyboard;
        // Keyboard has to stay the first choice: ToggleDevice reads index 0 as Keyboard and
        // anything else as Pad.
        AddStringEntry(ColumnX(p), 140, MenuFont, white, device == Pad ? 1 : 0, {Tr("キーボード"), Tr("ゲームパッド")});
        for (int a = 0; a < kActionCount; ++a)
            AddStringEntry(ColumnX(p), 180 + 40 * a, MenuFont, white, 0, {BindingName(p, a)});
    }
    // Built again after a device switch, the page keeps the cursor where it was.
    cursor = HasEntry(keyConfigCursor) ? keyConfigCursor : kFirstDeviceEntry;
    // The kept cursor serves one build only, so a later visit from another page starts at the
    // first device line.
    keyConfigCursor = -1;
    leaveHook = &CMenu::SaveKeyConfigHook;

    for (int p = 0; p < kPlayerCount; ++p) {
        const int device = DeviceEntry(p);
        const bool onKeyboard = !input || input->GetDevice(p) == Keyboard;
        SetHandler(device, Accelerate, &CMenu::ToggleDevice, 1, {p});
        for (int a = 0; a < kActionCount; ++a) {
            // The pad's stick is not rebindable.
            if (a == Accelerate || a == Brake || onKeyboard)
                SetHandler(device + 1 + a, Accelerate, &CMenu::CaptureKey, p, {0, a});
        }
        const int last = device + kColumnLength - 1;
        // Each column is a ring through the back entry: for player 0, Down from 19 and Up from 13
        // both land on 12. The back entry itself leads only into the first player's column.
        for (int e = device; e <= last; ++e) {
            SetHandler(e, Down, &CMenu::SetCursor, e == last ? kBackEntry : e + 1, {-1});
            SetHandler(e, Up, &CMenu::SetCursor, e == device ? kBackEntry : e - 1, {-1});
        }
    }
    SetHandler(kBackEntry, Accelerate, &CMenu::GoToScene, TitleSetup, {-1});
    SetHandler(kBackEntry, Down, &CMenu::SetCursor, kFirstDeviceEntry, {-1});
    SetHandler(kBackEntry, Up, &CMenu::SetCursor, kFirstDeviceEntry + kColumnLength - 1, {-1});
    LinkCursor(Right, kFirstDeviceEntry, +kColumnLength);
    LinkCursor(Left, kFirstDeviceEntry, -kColumnLength);
    SetCancelToScene(kBackEntry, TitleSetup, {-1});
}

int CMenu::SaveKeyConfigHook() { return input ? input->SaveBindings() : 0; }

// Switches a player between keyboard and pad; the page is built again with
// the new device's binding names.
int CMenu::ToggleDevice(int arg, const std::vector<int>& values) {
    if (values.empty()) return 0;
    // The shown choice moves on first, because the device set next is read from the entry's new
    // index.
    ChangeValue(arg, {-1});
    if (input) input->SetDevice(values[0], EntryIndex(cursor) == 0 ? Keyboard : Pad);
    sceneState = sceneState - 1;
    // BuildKeyConfigPage reads this, so it is stored before the page is left.
    keyConfigCursor = cursor;
    LeavePage();
    return 0;
}
