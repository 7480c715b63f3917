#include "net/machine_name_file.h"

#include <fstream>

#include "net/local_hello.h"
#include "platform/files/files.h"
#include "platform/system.h"

namespace {
// A line of a name and its ending; anything longer is not ours.
constexpr std::size_t kLongestFile = kMaxNameBytes + 2;
}  // namespace

std::optional<std::string> ParseMachineName(std::string_view text) {
    if (text.size() > kLongestFile) return std::nullopt;
    std::string line(text);
    if (line.ends_with('\n')) line.pop_back();
    if (line.ends_with('\r')) line.pop_back();
    if (line.empty()) return std::string();
    // Only what the game would send as it is: no stray bytes, controls,
    // second lines or spaces at the ends.
    if (CleanMachineName(line) != line) return std::nullopt;
    return line;
}

std::string LoadMachineName() {
    std::ifstream file(PlayerFilePath(kMachineNamePath), std::ios::binary);
    if (file) {
        std::string text(kLongestFile + 1, '\0');
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(file.gcount()));
        if (const std::optional<std::string> name = ParseMachineName(text); name && !name->empty()) return *name;
    }
    return SystemUserName();
}

bool SaveMachineName(const std::string& name) {
    if (!name.empty() && CleanMachineName(name) != name) return false;
    return WriteFileAtomically(PlayerFilePath(kMachineNamePath), name.empty() ? std::string() : name + "\n");
}
