/*
 * The sandbox's media folders may be links to shared originals, so damage is never done through
 * such a link: it is first swapped for a real folder of single-file links, and only then is an
 * entry removed or written anew.
 */
#include "fault_sandbox.h"

#include <filesystem>

namespace fs = std::filesystem;

void UnlinkFolder(const Sandbox& sandbox, const std::string& folder) {
    const fs::path path = sandbox.Path(folder);
    if (!fs::is_symlink(path)) return;
    // The target has to be read before the link goes, as nothing else here remembers it.
    const fs::path source = fs::read_symlink(path);
    fs::remove(path);
    fs::create_directory(path);
    for (const auto& entry : fs::directory_iterator(source))
        fs::create_symlink(entry.path(), path / entry.path().filename());
}

void RemoveMediaFile(const Sandbox& sandbox, const std::string& relative) {
    UnlinkFolder(sandbox, fs::path(relative).parent_path().string());
    fs::remove(sandbox.Path(relative));
}

void ReplaceMediaFile(const Sandbox& sandbox, const std::string& relative, const std::string& bytes) {
    RemoveMediaFile(sandbox, relative);
    sandbox.WriteFile(relative, bytes);
}

std::string GarbageBytes() {
    std::string bytes = "\x89PNG\r\n\x1a\n-1 Metasequoia Document\n\xff\xfe";
    for (int i = 0; i < 4000; ++i) bytes += static_cast<char>((i * 7919 + 13) % 256);
    return bytes;
}
