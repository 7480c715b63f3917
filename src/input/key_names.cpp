/*
 * Keeps a display name for each key and pad button and picks the one that fits a player's binding.
 * BuildKeyNames fills both tables with translated text, so it must run before the lookups give
 * names, and again for the names to follow a change of language. The lookups only read the tables,
 * and BindingName asks CInput which device and code apply.
 */
#include "input/key_names.h"

#include "input/input.h"
#include "platform/text/catalogue.h"

// Indexed by scan code; codes that kNamedKeys does not list stay empty.
std::string keyNames[256];
std::string padButtonNames[32];

namespace {
struct NamedKey {
    int code;
    const char* name;
};

constexpr NamedKey kNamedKeys[] = {
    {0x01, "Escape"}, {0x02, "1"}, {0x03, "2"}, {0x04, "3"}, {0x05, "4"}, {0x06, "5"}, {0x07, "6"},
    {0x08, "7"}, {0x09, "8"}, {0x0A, "9"}, {0x0B, "0"}, {0x0C, "-"}, {0x0E, "BackSpace"}, {0x0F, "Tab"},
    {0x10, "Q"}, {0x11, "W"}, {0x12, "E"}, {0x13, "R"}, {0x14, "T"}, {0x15, "Y"}, {0x16, "U"},
    {0x17, "I"}, {0x18, "O"}, {0x19, "P"}, {0x1A, "["}, {0x1B, "]"}, {0x1C, "Enter"}, {0x1D, "LControl"},
    {0x1E, "A"}, {0x1F, "S"}, {0x20, "D"}, {0x21, "F"}, {0x22, "G"}, {0x23, "H"}, {0x24, "J"},
    {0x25, "K"}, {0x26, "L"}, {0x27, ";"}, {0x2A, "LShift"}, {0x2B, "＼"}, {0x2C, "Z"}, {0x2D, "X"},
    {0x2E, "C"}, {0x2F, "V"}, {0x30, "B"}, {0x31, "N"}, {0x32, "M"}, {0x33, ","}, {0x34, "."},
    {0x35, "/"}, {0x36, "RShift"}, {0x38, "LAlt"}, {0x39, "Space"}, {0x3A, "CapsLock"},
    {0x3B, "F1"}, {0x3C, "F2"}, {0x3D, "F3"}, {0x3E, "F4"}, {0x3F, "F5"}, {0x40, "F6"}, {0x41, "F7"},
    {0x42, "F8"}, {0x43, "F9"}, {0x44, "F10"}, {0x57, "F11"}, {0x58, "F12"}, {0x46, "ScrollLock"},
    {0xC5, "PauseBreak"}, {0x37, "テンキー*"}, {0x47, "テンキー7"}, {0x48, "テンキー8"},
    {0x49, "テンキー9"}, {0x4A, "テンキー-"}, {0x4B, "テンキー4"}, {0x4C, "テンキー5"},
    {0x4D, "テンキー6"}, {0x4E, "テンキー+"}, {0x4F, "テンキー1"}, {0x50, "テンキー2"},
    {0x51, "テンキー3"}, {0x52, "テンキー0"}, {0x53, "テンキー."}, {0x9C, "テンキーEnter"},
    {0xB5, "テンキー/"},
    // The yen key: Japanese fonts draw its byte as a yen sign, so we show one.
    {0x7D, "¥"}, {0x90, "^"}, {0x91, "@"}, {0x92, ":"}, {0x9D, "RControl"}, {0xB8, "RAlt"},
    {0xC7, "Home"}, {0xC8, "↑"}, {0xC9, "PageUp"}, {0xCB, "←"}, {0xCD, "→"}, {0xCF, "End"},
    {0xD0, "↓"}, {0xD1, "PageDown"}, {0xD2, "Insert"}, {0xD3, "Delete"},
};

// Lets the lookups return a reference even for a code outside the tables.
const std::string kNoName;
}  // namespace

void BuildKeyNames() {
    // The keypad's keys are named by the language's word for the keypad.
    const std::string_view keypad = "テンキー";
    for (const NamedKey& key : kNamedKeys) {
        const std::string_view name = key.name;
        // Only the keypad prefix is translated and the rest is put back in: for "テンキー7" the part
        // filled in is "7". Other names are taken as they are.
        keyNames[key.code] = name.starts_with(keypad) ? Tr("テンキー{1}", {name.substr(keypad.size())}) : std::string(name);
    }
    // Buttons are shown counting from 1, so button 0 appears with the number 1.
    for (int i = 0; i < 32; ++i) padButtonNames[i] = Tr("ボタン{1}", {std::to_string(i + 1)});
}

const std::string& KeyName(int scanCode) {
    return scanCode >= 0 && scanCode < 256 ? keyNames[scanCode] : kNoName;
}

const std::string& PadButtonName(int button) {
    return button >= 0 && button < 32 ? padButtonNames[button] : kNoName;
}

// A bad player number ends as an empty name: GetDevice answers Keyboard, GetBinding gives -1, and
// KeyName has no name for that.
std::string BindingName(int player, int action) {
    const CInput* input = CInput::GetInstance();
    if (!input) return {};
    if (input->GetDevice(player) == Pad) {
        // Directions on a pad have no button to look up; they are always the stick.
        if (action >= Up) return Tr("左スティック");
        return PadButtonName(input->GetBinding(player, action));
    }
    return KeyName(input->GetBinding(player, action));
}
