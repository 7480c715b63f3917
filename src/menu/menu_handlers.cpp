// The handlers any page can give its entries.
#include "menu/scene_state.h"
#include "media/font.h"
#include "menu/menu.h"
#include "platform/render/graphics.h"

int CMenu::NoAction(int, const std::vector<int>&) { return 0; }

int CMenu::SetCursor(int arg, const std::vector<int>&) {
    cursor = arg;
    return 0;
}

// The new scene is set before LeavePage, so the leave hook already sees where the menu is going.
int CMenu::GoToScene(int arg, const std::vector<int>&) {
    sceneState = arg;
    LeavePage();
    return 0;
}

// Steps every entry named in values, -1 standing for the selected one. The course page lists its
// name, picture and lap time entries together so that they turn as one, which holds only while
// their lists are equally long.
int CMenu::ChangeValue(int arg, const std::vector<int>& values) {
    for (int value : values) {
        const int entry = value == -1 ? cursor : value;
        if (!HasEntry(entry) || !entries[entry].content) continue;
        CDrawContent& content = *entries[entry].content;
        // Wraps at both ends: with maxIndex 2, forward goes 0, 1, 2, 0 and back goes 0, 2, 1.
        if (arg != 0) content.index = content.index >= content.maxIndex ? 0 : content.index + 1;
        else content.index = content.index <= 0 ? content.maxIndex : content.index - 1;
    }
    return 0;
}

int CMenu::SetEntryText(const SMenuData_Strings& data, const std::vector<int>& values) {
    const int entry = values.empty() || values[0] == -1 ? cursor : values[0];
    if (!HasEntry(entry)) return -1;
    entries[entry].content = std::make_shared<SDC_String>(data, 0);
    return 0;
}

SMenuData_Strings CMenu::SelectedTextWith(const std::string& text) const {
    if (HasEntry(cursor)) {
        if (const auto* shown = dynamic_cast<const SDC_String*>(entries[cursor].content.get()))
            return SMenuData_Strings(shown->data->font, shown->data->color, {text});
    }
    return SMenuData_Strings(MenuFont, PackColor(255, 255, 255), {text});
}

void CMenu::ShowEntryText(int entry, const std::string& text) {
    if (!HasEntry(entry)) return;
    const auto* shown = dynamic_cast<const SDC_String*>(entries[entry].content.get());
    // Equal text returns early, so calling this every frame builds new content only on a change.
    if (!shown || shown->Text() == text) return;
    entries[entry].content = std::make_shared<SDC_String>(SMenuData_Strings(shown->data->font, shown->data->color, {text}), 0);
}
