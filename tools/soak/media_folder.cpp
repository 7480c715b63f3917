/*
 * Makes a uniquely named temporary data folder, linking to the repo's media when asked. It returns
 * an empty path if the folder can't be made; later errors are mostly ignored.
 */
#include "media_folder.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

fs::path MakeMediaFolder(const fs::path& repo, const std::string& prefix, bool withMedia) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the real name over the X's in pattern.
    if (!mkdtemp(pattern.data())) return {};
    const fs::path root = pattern;
    std::error_code error;
    fs::create_directories(root / "Data/Config", error);
    fs::create_directories(root / "Data/Course", error);
    if (!withMedia) return root;
    for (const char* folder : {"Graphic", "Model", "Music", "Font", "Locale"})
        if (fs::exists(repo / "Data" / folder))
            fs::create_directory_symlink(repo / "Data" / folder, root / "Data" / folder, error);
    // Courses are linked one by one, so files newly created in Data/Course stay out of the repo.
    for (const auto& entry : fs::directory_iterator(repo / "Data/Course", error))
        if (entry.path().extension() == ".scsd")
            fs::create_symlink(entry.path(), root / "Data/Course" / entry.path().filename(), error);
    return root;
}
