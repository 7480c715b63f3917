#include "platform/files.h"

#include <physfs.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace {
bool g_started = false;
std::function<bool(SaveStage)> g_saveFaultHook;

bool SaveGoesOn(SaveStage stage) { return !g_saveFaultHook || g_saveFaultHook(stage); }

// Every Data/<name>.<extension> archive stands for the directory Data/<name>.
// Archives are searched after the real directories, so loose files win.
void MountArchives(const std::string& extension) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("Data", error)) {
        const std::filesystem::path& path = entry.path();
        if (!entry.is_regular_file(error) || path.extension() != "." + extension) continue;
        const std::string mountPoint = "Data/" + path.stem().string();
        PHYSFS_mount(path.string().c_str(), mountPoint.c_str(), 1);
    }
}
}  // namespace

bool StartMediaFiles(bool useArchives, const std::string& archiveExtension) {
    if (g_started) StopMediaFiles();
    if (!PHYSFS_init(nullptr)) return false;
    g_started = true;
    // Test and install folders may link Data/ folders in from elsewhere.
    PHYSFS_permitSymbolicLinks(1);
    PHYSFS_mount(".", "/", 1);
    if (useArchives && !archiveExtension.empty()) MountArchives(archiveExtension);
    return true;
}

void StopMediaFiles() {
    if (!g_started) return;
    PHYSFS_deinit();
    g_started = false;
}

std::optional<std::vector<std::uint8_t>> ReadMediaFile(const std::string& path) {
    // Media live below the working directory; PhysicsFS would quietly read
    // "/x" as "x", and refuses ".." itself.
    if (!g_started || path.empty() || path.front() == '/') return std::nullopt;
    PHYSFS_File* file = PHYSFS_openRead(path.c_str());
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length >= 0) {
        bytes.resize(static_cast<std::size_t>(length));
        if (PHYSFS_readBytes(file, bytes.data(), static_cast<PHYSFS_uint64>(length)) != length) {
            PHYSFS_close(file);
            return std::nullopt;
        }
    }
    PHYSFS_close(file);
    return bytes;
}

void SetSaveFaultHook(std::function<bool(SaveStage)> hook) { g_saveFaultHook = std::move(hook); }

bool WriteFileAtomically(const std::string& path, const std::string& content) {
    // Replacing by rename would overwrite a file the player made read-only.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) return false;
    const std::string temporary = path + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return false;
    // A save cut short leaves its temporary file behind, as a crash would.
    auto abandon = [&] {
        std::fclose(out);
        return false;
    };
    if (!SaveGoesOn(SaveStage::TemporaryOpened)) return abandon();
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size() &&
                         std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    if (written && !SaveGoesOn(SaveStage::TemporaryWritten)) return abandon();
    const bool closed = std::fclose(out) == 0;
    if (written && closed && !SaveGoesOn(SaveStage::BeforeReplace)) return false;
    // Only a complete temporary file may replace the player's file.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
