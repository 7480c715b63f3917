#pragma once
// Display names of keys and pad buttons on the key configuration page.
#include <string>

extern std::string keyNames[256];
extern std::string padButtonNames[32];

void BuildKeyNames();
// "" for any code outside the tables, as a damaged bindings file may hold.
const std::string& KeyName(int scanCode);
const std::string& PadButtonName(int button);
// The text shown for a player's binding of an action.
std::string BindingName(int player, int action);
