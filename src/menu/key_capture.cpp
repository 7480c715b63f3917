// Binding a key: the page waits in frames of its own until a key or pad
// button goes down.
#include "platform/fps.h"
#include "menu/scene_state.h"
#include "input/input.h"
#include "input/key_names.h"
#include "menu/menu.h"
#include "platform/system.h"

namespace {
// A pause so the key that started the capture can be let go.
constexpr int kSettleMilliseconds = 200;

const std::string& CodeName(int device, int code) { return device == Pad ? PadButtonName(code) : KeyName(code); }

// The lowest key (keyboard) or button (pad) down now, or -1.
int LowestCodeDown(const CInput& input, int player) {
    if (input.GetDevice(player) == Pad) {
        for (int button = 0; button < kPadButtonCount; ++button)
            if (input.IsPadButtonDown(player, button)) return button;
        return -1;
    }
    for (int code = 0; code < 256; ++code)
        if (input.IsKeyDown(code)) return code;
    return -1;
}
}  // namespace

int CMenu::CaptureKey(int arg, const std::vector<int>& values) {
    if (!input || values.size() < 2) return 0;
    const int player = arg;
    const int action = values[1];
    const int device = input->GetDevice(player);

    SetEntryText(SelectedTextWith("_"), {-1});
    ClearScreen(nullptr);
    Draw();
    PresentFrame();
    WaitMilliseconds(kSettleMilliseconds);

    int captured = -1;
    // The waiting frames keep the game's rhythm: a frame that repeats the
    // last one is not drawn, so nothing else would slow the loop down.
    CFps pacing;
    pacing.Init();
    while (ProcessWindowMessages() != -1) {
        pacing.BeginFrame();
        ClearScreen(nullptr);
        input->Update();
        if (input->IsKeyDown(kKeyEscape)) {
            sceneState = Quit;
            LeavePage();
            break;
        }
        if (action != Brake && input->MenuHoldFrames(Brake) != 0) {
            SetEntryText(SelectedTextWith(CodeName(device, input->GetBinding(player, action))), {-1});
            break;
        }
        captured = LowestCodeDown(*input, player);
        if (captured != -1) SetEntryText(SelectedTextWith(CodeName(device, captured)), {-1});
        Draw();
        PresentFrame();
        if (captured != -1) break;
        SleepMilliseconds(pacing.MillisecondsToWait());
    }

    if (sceneState != Quit && captured != -1) {
        if (device == Keyboard || action == Accelerate || action == Brake) input->SetBinding(player, action, captured);
    }
    WaitMilliseconds(kSettleMilliseconds);
    input->Update();
    return 0;
}
