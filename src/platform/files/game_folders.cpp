// Where an installed game keeps its media and the players' files.
#include "platform/files/game_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "platform/files/files.h"

#ifndef ZARNETTO_DATA_FROM_BIN
#define ZARNETTO_DATA_FROM_BIN "../share/zarnetto"
#endif

namespace fs = std::filesystem;

namespace {
// Outside values that are not absolute paths mean nothing here.
bool IsAbsoluteFolder(const char* value) { return value && value[0] == '/'; }

// $HOME, else the account's home folder; empty when neither is absolute.
std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); IsAbsoluteFolder(home)) return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        IsAbsoluteFolder(found->pw_dir))
        return found->pw_dir;
    return {};
}
}  // namespace

fs::path InstalledMediaFolder(const fs::path& executableFolder) {
    if (executableFolder.empty()) return {};
    const fs::path media = (executableFolder / ZARNETTO_DATA_FROM_BIN).lexically_normal();
    std::error_code error;
    return fs::is_directory(media / "Data", error) ? media : fs::path();
}

fs::path PlayerDataFolder(const char* xdgDataHome, const char* home) {
    if (IsAbsoluteFolder(xdgDataHome)) return fs::path(xdgDataHome) / "zarnetto";
    if (IsAbsoluteFolder(home)) return fs::path(home) / ".local/share/zarnetto";
    return {};
}

std::optional<GameFolders> FindInstalledGame() {
    std::error_code error;
    // The real file, so a link to the executable from elsewhere finds the same folders.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    const fs::path media = InstalledMediaFolder(executable.parent_path());
    if (media.empty()) return std::nullopt;
    const std::string home = HomeFolder();
    return GameFolders{media.string(), PlayerDataFolder(std::getenv("XDG_DATA_HOME"), home.c_str()).string()};
}

void UseGameFolders(const GameFolders& folders) {
    SetMediaRoot(folders.media);
    if (folders.player.empty())
        KeepNoPlayerFiles();
    else
        SetPlayerFileRoot(folders.player);
}
