// The options page: language, music and effects volume, window or
// fullscreen, hints. Each change is heard or seen at once and kept at once.
#include <algorithm>
#include <string>
#include <vector>

#include "input/key_names.h"
#include "media/computer_graphic.h"
#include "media/font.h"
#include "media/game_options.h"
#include "media/music.h"
#include "menu/menu.h"
#include "menu/scene_state.h"
#include "platform/render/graphics.h"
#include "platform/system.h"
#include "platform/text/catalogue.h"

namespace {
enum OptionRow { LanguageRow, MusicRow, EffectsRow, DisplayRow, HintsRow, kOptionRows };
// Entries are numbered in the order BuildOptionsPage adds them: background 0, title 1, labels 2 to
// 6, values 7 to 11, the way back 12. An entry added ahead of these shifts every number after it.
constexpr int kFirstLabelEntry = 2;
constexpr int kFirstValueEntry = kFirstLabelEntry + kOptionRows;
constexpr int kBackEntry = kFirstValueEntry + kOptionRows;
constexpr int kLabelX = 330;
constexpr int kValueX = 650;
constexpr int kFirstRowY = 150;
constexpr int kRowSpacing = 60;

int RowY(int row) { return kFirstRowY + kRowSpacing * row; }

// Automatic, then each language by its own name.
std::string LanguageText(const GameOptions& options) {
    if (!options.language) return Tr("自動");
    return *options.language == Language::Japanese ? "日本語" : "English";
}

std::string VolumeText(int percent) { return "← " + std::to_string(percent) + "% →"; }

std::string DisplayText() { return Tr(GetWindowMode() == 0 ? "フルスクリーン" : "ウィンドウ"); }

std::string HintsText() { return Tr(HintsShown() ? "表示する" : "表示しない"); }

// Held at the ends: a step below 0 or above full volume leaves the limit itself.
int Stepped(int percent, int direction) {
    return std::clamp(percent + direction * kVolumeStepPercent, 0, kFullVolumePercent);
}

// Steps round the three choices, where no value means automatic. Backwards adds 2 modulo 3, which
// is one step back without a negative remainder: from automatic (0), left gives 2, English, and
// right gives 1, Japanese.
std::optional<Language> NextLanguage(const std::optional<Language>& language, int direction) {
    const std::optional<Language> order[] = {std::nullopt, Language::Japanese, Language::English};
    int at = 0;
    for (int i = 0; i < 3; ++i)
        if (order[i] == language) at = i;
    return order[(at + (direction < 0 ? 2 : 1)) % 3];
}
}  // namespace

void CMenu::BuildOptionsPage() {
    const int white = PackColor(255, 255, 255);
    const GameOptions& options = CurrentGameOptions();
    AddGraphicEntry(480, 300, 0, 1.0, {MenuBackgroundImage});
    AddStringEntry(480, 50, TitleFont, PackColor(255, 128, 255), 0, {Tr("オプション")});
    const char* const labels[kOptionRows] = {"言語", "音楽の音量", "効果音の音量", "画面", "ヒント"};
    // All labels are added before the first value, as the entry constants expect.
    for (int row = 0; row < kOptionRows; ++row) AddStringEntry(kLabelX, RowY(row), MenuFont, white, 0, {Tr(labels[row])});
    AddStringEntry(kValueX, RowY(LanguageRow), MenuFont, white, 0, {LanguageText(options)});
    AddStringEntry(kValueX, RowY(MusicRow), MenuFont, white, 0, {VolumeText(options.musicPercent)});
    AddStringEntry(kValueX, RowY(EffectsRow), MenuFont, white, 0, {VolumeText(options.effectsPercent)});
    AddStringEntry(kValueX, RowY(DisplayRow), MenuFont, white, 0, {DisplayText()});
    AddStringEntry(kValueX, RowY(HintsRow), MenuFont, white, 0, {HintsText()});
    AddStringEntry(480, 480, MenuFont, white, 0, {Tr("タイトルに戻る")});
    // Built again after a change of language, the page keeps the cursor where it was.
    cursor = HasEntry(optionsCursor) ? optionsCursor : kFirstValueEntry;
    // Used once, so a remembered position does not carry over to a later visit.
    optionsCursor = -1;
    leaveHook = &CMenu::DoNothing;
    // F11 and Alt+Enter switch the window here too.
    frameHook = &CMenu::RefreshOptionsPage;

    for (int row = 0; row < kOptionRows; ++row) {
        const int entry = kFirstValueEntry + row;
        // The row and the direction reach ChangeOption as its two arguments; Accelerate steps
        // forward just as Right does.
        SetHandler(entry, Accelerate, &CMenu::ChangeOption, row, {+1});
        SetHandler(entry, Right, &CMenu::ChangeOption, row, {+1});
        SetHandler(entry, Left, &CMenu::ChangeOption, row, {-1});
    }
    SetHandler(kBackEntry, Accelerate, &CMenu::GoToScene, TitleSetup, {-1});
    LinkCursor(Down, kFirstValueEntry, +1);
    LinkCursor(Up, kFirstValueEntry, -1);
    SetCancelToScene(kFirstValueEntry, TitleSetup, {-1});
}

// Reads the window mode anew on each call, so the text follows a switch made outside ChangeOption.
int CMenu::RefreshOptionsPage() {
    ShowEntryText(kFirstValueEntry + DisplayRow, DisplayText());
    return 0;
}

// Music, effects and hints break out of the switch to the common save at the end; the other cases
// return before it. The display and hints rows have two states, so they flip whatever the
// direction.
int CMenu::ChangeOption(int row, const std::vector<int>& values) {
    const int direction = values.empty() ? +1 : values[0];
    GameOptions& options = CurrentGameOptions();
    switch (row) {
        case LanguageRow:
            // Must be set before UseGameLanguage, which reads the language back from the current
            // options.
            options.language = NextLanguage(options.language, direction);
            SaveGameOptions(options);
            UseGameLanguage();
            // Every text of the page changes: it is built again.
            sceneState = OptionsSetup;
            // Read by BuildOptionsPage, which would otherwise put the cursor on the first value.
            optionsCursor = cursor;
            LeavePage();
            return 0;
        case MusicRow:
        case EffectsRow: {
            // A reference into the options, so SetVolumes below already gets the new percentage
            // together with the unchanged one.
            int& percent = row == MusicRow ? options.musicPercent : options.effectsPercent;
            percent = Stepped(percent, direction);
            if (music) music->SetVolumes(options.musicPercent, options.effectsPercent);
            // The effects' new level is heard at once.
            if (music && row == EffectsRow) music->PlayEffect(MenuMoveSound);
            ShowEntryText(kFirstValueEntry + row, VolumeText(percent));
            break;
        }
        case DisplayRow:
            // The mode goes to the window and not into the options here, so this case returns past
            // the save below.
            ChangeWindowMode(GetWindowMode() == 0 ? 1 : 0);
            ShowEntryText(kFirstValueEntry + row, DisplayText());
            return 0;
        case HintsRow:
            // Flips what the page shows, not the stored field. It is written before HintsText asks
            // HintsShown again.
            options.hints = !HintsShown();
            ShowEntryText(kFirstValueEntry + row, HintsText());
            break;
        default:
            return 0;
    }
    SaveGameOptions(options);
    return 0;
}

// Puts the language of the current options into effect. The language is switched first, then the
// pictures, if there are graphics, and the key names are renewed.
void CMenu::UseGameLanguage() {
    UseLanguage(OptionsLanguage(CurrentGameOptions()));
    if (graphic) graphic->UseLanguagePictures();
    BuildKeyNames();
}
