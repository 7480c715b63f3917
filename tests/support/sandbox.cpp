/*
 * Gives a test a folder from MakeMediaFolder and deletes it afterwards; Sandbox also makes it the
 * working directory in between. That directory belongs to the whole process, so sandboxes that
 * overlap must end in the reverse order of their making.
 */
#include "support/sandbox.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "media_folder.h"

namespace fs = std::filesystem;

fs::path RepoPath(const std::string& relative) { return fs::path(ZARNETTO_SOURCE_DIR) / relative; }
fs::path FixturePath(const std::string& relative) { return fs::path(ZARNETTO_FIXTURE_DIR) / relative; }

Sandbox::Sandbox(bool withMedia) {
    root_ = MakeMediaFolder(ZARNETTO_SOURCE_DIR, "zarnetto-test", withMedia);
    if (root_.empty()) throw std::runtime_error("cannot make a sandbox folder");
    previous_ = fs::current_path();
    fs::current_path(root_);
}

Sandbox::~Sandbox() {
    // The error code keeps the destructor from throwing. The test goes back before the folder is
    // removed, and remove_all deletes links themselves, not the media they lead to.
    std::error_code error;
    fs::current_path(previous_, error);
    fs::remove_all(root_, error);
}

void Sandbox::WriteFile(const std::string& relative, const std::string& content) const {
    fs::create_directories(Path(relative).parent_path());
    std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
    out << content;
}

// A file that cannot be opened reads as empty text; Exists tells a missing file from an empty one.
std::string Sandbox::ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Sandbox::Exists(const std::string& relative) const { return fs::exists(Path(relative)); }

TemporaryFolder::TemporaryFolder() : path(MakeMediaFolder(ZARNETTO_SOURCE_DIR, "zarnetto-folder", false)) {
    if (path.empty()) throw std::runtime_error("cannot make a temporary folder");
    fs::remove_all(path / "Data");
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    fs::remove_all(path, error);
}
