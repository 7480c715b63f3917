#pragma once
// Font files registered for this process only, found by every family name
// their name table carries (localised names included).
#include <optional>
#include <string>
#include <vector>

// The family names a font file carries: its name table's family and
// typographic family entries on every platform and language, decoded to UTF-8
// (only the tables needed are read, not the glyphs). Nothing when FreeType
// cannot open the file as a font.
std::optional<std::vector<std::string>> ReadFontFileFamilyNames(const std::string& path);

// False when the file cannot be read or is not a font.
bool RegisterPrivateFont(const std::string& path);
// False when the path is not registered. Fonts already opened from it stay usable.
bool UnregisterPrivateFont(const std::string& path);
// The file (absolute path) most recently registered with that family name;
// empty when none.
std::string FindPrivateFont(const std::string& family);
