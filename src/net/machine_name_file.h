#pragma once
// The name players give their machine for network games, kept in
// Data/Config/MachineName.cfg (in the players' folder when installed): one
// line of printable text of at most kMaxNameBytes bytes. Without the file, or
// with a damaged one, a machine is called by the account name, as it always was.
#include <optional>
#include <string>
#include <string_view>

inline constexpr const char* kMachineNamePath = "Data/Config/MachineName.cfg";

// The name the file's text holds: one line, exactly as CleanMachineName
// keeps it; an empty file holds no name (""). Nothing for a damaged text.
std::optional<std::string> ParseMachineName(std::string_view text);

// The name this machine goes by: the players' own, else the account name.
std::string LoadMachineName();
// Keeps the players' name ("" goes back to the account name), replacing the
// file as a whole. False when it could not be written.
bool SaveMachineName(const std::string& name);
