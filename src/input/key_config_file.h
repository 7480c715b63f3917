#pragma once
// The players' bindings file, Data/Config/KeyConfig.cfg: four lines of nine
// integers (device, six scan codes, two pad buttons).
#include <array>
#include <istream>
#include <optional>
#include <string>

struct PlayerBindings {
    int device = 0;
    std::array<int, 6> keys{};
    std::array<int, 2> padButtons{};
};
using BindingTable = std::array<PlayerBindings, 4>;

inline constexpr const char* kKeyConfigPath = "Data/Config/KeyConfig.cfg";

// The factory defaults.
BindingTable DefaultBindings();
// Reads the file. Nothing when it cannot be opened. 36 numbers are read in
// order whatever the whitespace between them; otherwise line i is player i's.
// A player whose line does not hold nine numbers, or whose key is outside
// 0..255 or button outside 0..31, gets the factory defaults; the others keep
// what the file says.
std::optional<BindingTable> ReadKeyConfig(const std::string& path);
// The same from an open stream.
BindingTable ParseKeyConfig(std::istream& in);
std::string FormatKeyConfig(const BindingTable& table);
// Replaces the file as a whole (a temporary file renamed over it).
bool WriteKeyConfig(const std::string& path, const BindingTable& table);
