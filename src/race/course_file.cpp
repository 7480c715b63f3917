// Loading a course file into one of the three courses.
#include <fstream>
#include <iterator>
#include <string>

#include "platform/render/graphics.h"
#include "race/course.h"
#include "race/course_file_reader.h"

namespace {
// Far beyond any real course; a larger file is read only this far.
constexpr std::size_t kMaxCourseFileBytes = 4 * 1024 * 1024;

// FNV-1a over the file's bytes.
std::uint64_t HashCourseText(const std::string& text) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

int LoadBackground(const std::string& name) {
    if (!IsSafeBackgroundName(name)) return -1;
    std::string path = "Data/Graphic/" + name;
    for (char& c : path)
        if (c == '\\') c = '/';
    return LoadImageFile(path, 0);
}
}  // namespace

int CCourse::LoadCourseFile(int index, const std::string& path) {
    if (index < 0 || index >= kCourseCount) return -1;
    std::ifstream file(path, std::ios::binary);
    if (!file) return -1;
    std::string text;
    char buffer[64 * 1024];
    while (text.size() < kMaxCourseFileBytes && file.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxCourseFileBytes) text.resize(kMaxCourseFileBytes);

    CourseFileContents contents = ReadCourseText(text);
    CourseData& course = courses[index];
    course.fileHash = HashCourseText(text);

    course.backgroundCount = static_cast<std::uint32_t>(contents.backgroundNames.size());
    course.backgrounds = std::make_unique<int[]>(contents.backgroundNames.size());
    for (std::size_t i = 0; i < contents.backgroundNames.size(); ++i)
        course.backgrounds[i] = LoadBackground(contents.backgroundNames[i]);

    PutCourseShapes(std::move(contents), course);
    for (auto& flags : gatesPassed) flags.reserve(course.gates.size());
    return 0;
}
