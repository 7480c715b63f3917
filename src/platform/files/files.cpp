/*
 * Reads media through PhysicsFS and keeps the player's own files on the real file system.
 * StartMediaFiles mounts the media folder and then any archives; after that, ReadMediaFile and
 * OpenMediaStream both go through OpenMediaFile, which finds nothing until the start has
 * succeeded. The player's side needs no start: PlayerFilePath and PlayerCourseFolder turn the
 * player root into paths, and WriteFileAtomically, ReadDiskFile and ListFolderFiles work on plain
 * paths. Both roots are globals without a lock.
 */
#include "platform/files/files.h"

#include <SDL_rwops.h>
#include <physfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {
bool g_started = false;
std::string g_mediaRoot;
std::string g_playerFileRoot;
// Kept apart from the root because an empty root already means the working directory.
bool g_keepsPlayerFiles = true;
std::function<bool(SaveStage)> g_saveFaultHook;

// Without a hook each stage simply goes on.
bool SaveGoesOn(SaveStage stage) { return !g_saveFaultHook || g_saveFaultHook(stage); }

std::string MediaFolder() { return g_mediaRoot.empty() ? std::string(".") : g_mediaRoot; }

// Every Data/<name>.<extension> archive stands for the directory Data/<name>.
// Archives are searched after the real directories, so loose files win.
void MountArchives(const std::string& extension) {
    // With the error code, a missing Data folder yields no entries instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(MediaFolder()) / "Data", error)) {
        const std::filesystem::path& path = entry.path();
        // The extension is given without its dot: with "zip", Data/Graphic.zip is mounted at
        // Data/Graphic.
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
    // Must come before MountArchives: both append to the search path, and PhysicsFS takes the
    // first match.
    PHYSFS_mount(MediaFolder().c_str(), "/", 1);
    if (useArchives && !archiveExtension.empty()) MountArchives(archiveExtension);
    return true;
}

void SetMediaRoot(const std::string& root) { g_mediaRoot = root; }

// With root "/opt/game", "Data/a.png" becomes "/opt/game/Data/a.png". The path is only joined, so
// files that exist solely inside an archive are not found this way.
std::string MediaFilePath(const std::string& path) {
    if (g_mediaRoot.empty()) return path;
    return (std::filesystem::path(g_mediaRoot) / path).string();
}

// The media root survives a stop, so a restart mounts the same folder.
void StopMediaFiles() {
    if (!g_started) return;
    PHYSFS_deinit();
    g_started = false;
}

namespace {
// Media live below the media folder; PhysicsFS would quietly read "/x"
// as "x", and refuses ".." itself.
PHYSFS_File* OpenMediaFile(const std::string& path) {
    if (!g_started || path.empty() || path.front() == '/') return nullptr;
    return PHYSFS_openRead(path.c_str());
}

PHYSFS_File* FileOf(SDL_RWops* stream) { return static_cast<PHYSFS_File*>(stream->hidden.unknown.data1); }

Sint64 StreamSize(SDL_RWops* stream) { return PHYSFS_fileLength(FileOf(stream)); }

// SDL expects the new absolute position, or -1 on failure. Seeking by -10 from the end of a
// 100-byte file gives base 100 and target 90; a target before the start is refused.
Sint64 StreamSeek(SDL_RWops* stream, Sint64 offset, int whence) {
    PHYSFS_File* file = FileOf(stream);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) base = PHYSFS_tell(file);
    if (whence == RW_SEEK_END) base = PHYSFS_fileLength(file);
    const Sint64 target = base + offset;
    if (base < 0 || target < 0 || !PHYSFS_seek(file, static_cast<PHYSFS_uint64>(target))) return -1;
    return target;
}

size_t StreamRead(SDL_RWops* stream, void* into, size_t size, size_t count) {
    if (size == 0 || count == 0) return 0;
    const PHYSFS_sint64 got = PHYSFS_readBytes(FileOf(stream), into, static_cast<PHYSFS_uint64>(size * count));
    // SDL counts whole items, not bytes: 18 bytes read as items of 4 return 4. A read error and
    // the end of the file both give 0.
    return got <= 0 ? 0 : static_cast<size_t>(got) / size;
}

// Media streams are read-only, so no item is ever written.
size_t StreamWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int StreamClose(SDL_RWops* stream) {
    // Closed first, because the handle is reachable only through the stream that SDL_FreeRW
    // releases.
    PHYSFS_close(FileOf(stream));
    SDL_FreeRW(stream);
    return 0;
}
}  // namespace

SDL_RWops* OpenMediaStream(const std::string& path) {
    PHYSFS_File* file = OpenMediaFile(path);
    if (!file) return nullptr;
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) {
        // No stream exists yet to own the handle, so it must be closed here.
        PHYSFS_close(file);
        return nullptr;
    }
    stream->size = StreamSize;
    stream->seek = StreamSeek;
    stream->read = StreamRead;
    stream->write = StreamWrite;
    stream->close = StreamClose;
    stream->type = SDL_RWOPS_UNKNOWN;
    stream->hidden.unknown.data1 = file;
    return stream;
}

std::optional<std::vector<std::uint8_t>> ReadMediaFile(const std::string& path) {
    PHYSFS_File* file = OpenMediaFile(path);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length >= 0) {
        bytes.resize(static_cast<std::size_t>(length));
        // A short read counts as failure, so a caller never gets a file padded with zeros.
        if (PHYSFS_readBytes(file, bytes.data(), static_cast<PHYSFS_uint64>(length)) != length) {
            PHYSFS_close(file);
            return std::nullopt;
        }
    }
    PHYSFS_close(file);
    return bytes;
}

void SetSaveFaultHook(std::function<bool(SaveStage)> hook) { g_saveFaultHook = std::move(hook); }

namespace {
// Compares the text of the paths only and follows no links. With root "/home/p/game",
// "/home/p/game/Data/a.cfg" gives "Data/a.cfg" and is inside, while "/home/p/other" gives
// "../other" and is not. A relative path against an absolute root gives an empty result, also
// outside.
bool InsidePlayerFolder(const std::filesystem::path& path) {
    if (g_playerFileRoot.empty()) return false;
    const std::filesystem::path inside = path.lexically_normal().lexically_relative(g_playerFileRoot);
    return !inside.empty() && *inside.begin() != "..";
}

// As the XDG rules ask, folders made for the player's data are the player's alone.
bool MakeMissingFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::is_directory(folder, error)) return true;
    // mkdir makes one level at a time, so parents come first; the recursion ends at a folder that
    // exists or at an empty path.
    if (!MakeMissingFolders(folder.parent_path())) return false;
    // EEXIST is accepted because another process may have made the folder since the check above.
    return ::mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && std::filesystem::is_directory(folder, error));
}
}  // namespace

bool WriteFileAtomically(const std::string& path, const std::string& content, const std::string& keepReplacedAs) {
    if (path.empty()) return false;
    if (InsidePlayerFolder(path) && !MakeMissingFolders(std::filesystem::path(path).parent_path())) return false;
    // Replacing by rename would overwrite a file the player made read-only.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) return false;
    // Beside the target, so both lie on one file system, where rename can replace the file in a
    // single step.
    const std::string temporary = path + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return false;
    // A save cut short leaves its temporary file behind, as a crash would.
    auto abandon = [&] {
        std::fclose(out);
        return false;
    };
    if (!SaveGoesOn(SaveStage::TemporaryOpened)) return abandon();
    // fflush hands the text to the system and fsync forces it to disk. Without that, a power cut
    // after the rename could leave the new name on incomplete content.
    const bool written = std::fwrite(content.data(), 1, content.size(), out) == content.size() &&
                         std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    if (written && !SaveGoesOn(SaveStage::TemporaryWritten)) return abandon();
    // Closed even after a failed write, to release the handle; a failing close also counts as a
    // failed save.
    const bool closed = std::fclose(out) == 0;
    if (written && closed && !SaveGoesOn(SaveStage::BeforeReplace)) return false;
    // Only a complete temporary file may replace the player's file. Should
    // keeping the old one fail, the new one is saved all the same, as the
    // newer of the two.
    if (written && closed && !keepReplacedAs.empty() && ::access(path.c_str(), F_OK) == 0)
        std::rename(path.c_str(), keepReplacedAs.c_str());
    // The rename is tried only when writing and closing both succeeded; on any failure here the
    // temporary file is removed.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The empty path needs no special care from callers: WriteFileAtomically refuses it and
// ReadDiskFile cannot open it.
std::string PlayerFilePath(const std::string& path) {
    if (!g_keepsPlayerFiles) return {};
    if (g_playerFileRoot.empty()) return path;
    return (std::filesystem::path(g_playerFileRoot) / path).string();
}

std::string PlayerCourseFolder() {
    if (!g_keepsPlayerFiles) return {};
    if (g_playerFileRoot.empty()) return "Data/Course/User";
    return (std::filesystem::path(g_playerFileRoot) / "Courses").string();
}

std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& extension, std::size_t most) {
    std::vector<std::string> names;
    if (folder.empty()) return names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // A folder can hold any number of files: only so many are looked at.
    constexpr std::size_t kMostLookedAt = 10000;
    std::size_t looked = 0;
    for (; !error && entries != std::filesystem::directory_iterator() && looked < kMostLookedAt;
         entries.increment(error), ++looked) {
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code kind;
        // A separate error code, so one unreadable entry is skipped without ending the loop.
        if (!entry.is_regular_file(kind) || kind) continue;
        std::string name = entry.path().filename().string();
        // A name that is nothing but the extension is skipped as well.
        if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        names.push_back(std::move(name));
    }
    // Sorted before the cut, so the names kept are the first in byte order rather than in the
    // folder's arbitrary order.
    std::sort(names.begin(), names.end());
    if (names.size() > most) names.resize(most);
    return names;
}

std::optional<std::vector<std::uint8_t>> ReadDiskFile(const std::string& path, std::size_t maxBytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    char buffer[64 * 1024];
    // The last, partial read sets the fail state but still reports its count: 100 KiB arrives as
    // 65536 and 36864 bytes, then 0 ends the loop.
    while (file.read(buffer, sizeof buffer).gcount() > 0) {
        if (bytes.size() + static_cast<std::size_t>(file.gcount()) > maxBytes) return std::nullopt;
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
    }
    if (file.bad()) return std::nullopt;
    return bytes;
}

void SetPlayerFileRoot(const std::string& root) {
    g_playerFileRoot = root;
    // Undoes an earlier KeepNoPlayerFiles.
    g_keepsPlayerFiles = true;
}

void KeepNoPlayerFiles() {
    g_playerFileRoot.clear();
    g_keepsPlayerFiles = false;
}
