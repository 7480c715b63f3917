#pragma once
// A throw-away working folder for a test. The game's media are linked in from
// the repository, so the test sees the real Data/ while everything it writes
// (key bindings, best laps) stays in the sandbox.
#include <filesystem>
#include <string>

class Sandbox {
public:
    // withMedia: link Data/Graphic, Model, Music, Font, Locale and the course files.
    explicit Sandbox(bool withMedia = true);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Path(const std::string& relative) const { return root_ / relative; }
    void WriteFile(const std::string& relative, const std::string& content) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

// An empty temporary folder, removed with everything in it; the working
// directory stays as it is.
struct TemporaryFolder {
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    std::filesystem::path path;
};

std::filesystem::path RepoPath(const std::string& relative);
std::filesystem::path FixturePath(const std::string& relative);
