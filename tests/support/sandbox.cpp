#include "support/sandbox.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

fs::path RepoPath(const std::string& relative) { return fs::path(ZARNETTO_SOURCE_DIR) / relative; }
fs::path FixturePath(const std::string& relative) { return fs::path(ZARNETTO_FIXTURE_DIR) / relative; }

Sandbox::Sandbox(bool withMedia) {
    std::string pattern = (fs::temp_directory_path() / "zarnetto-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a sandbox folder");
    root_ = pattern;
    fs::create_directories(root_ / "Data/Config");
    fs::create_directories(root_ / "Data/Course");
    if (withMedia) {
        for (const char* folder : {"Graphic", "Model", "Music", "Font"})
            if (fs::exists(RepoPath(std::string("Data/") + folder)))
                fs::create_directory_symlink(RepoPath(std::string("Data/") + folder), root_ / "Data" / folder);
        for (const auto& entry : fs::directory_iterator(RepoPath("Data/Course")))
            if (entry.path().extension() == ".scsd")
                fs::create_symlink(entry.path(), root_ / "Data/Course" / entry.path().filename());
    }
    previous_ = fs::current_path();
    fs::current_path(root_);
}

Sandbox::~Sandbox() {
    std::error_code error;
    fs::current_path(previous_, error);
    fs::remove_all(root_, error);
}

void Sandbox::WriteFile(const std::string& relative, const std::string& content) const {
    fs::create_directories(Path(relative).parent_path());
    std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
    out << content;
}

std::string Sandbox::ReadFile(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Sandbox::Exists(const std::string& relative) const { return fs::exists(Path(relative)); }
