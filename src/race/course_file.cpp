// Loading a course file into one of the three courses.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/render/graphics.h"
#include "race/course.h"
#include "race/course_file_reader.h"
#include "race/course_rules.h"

namespace {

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

std::optional<std::string> ReadCourseFileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[64 * 1024];
    while (text.size() < kMaxCourseFileBytes && file.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxCourseFileBytes) text.resize(kMaxCourseFileBytes);
    return text;
}

int CCourse::LoadCourseFile(int index, const std::string& path) {
    if (index < 0 || index >= kCourseCount) return -1;
    const std::optional<std::string> text = ReadCourseFileText(path);
    if (!text) return -1;

    CourseFileContents contents = ReadCourseText(*text);
    CourseData& course = courses[index];
    course.fileHash = HashCourseText(*text);
    course.problems = CheckCourse(contents);

    course.backgroundCount = static_cast<std::uint32_t>(contents.backgroundNames.size());
    course.backgrounds = std::make_unique<int[]>(contents.backgroundNames.size());
    for (std::size_t i = 0; i < contents.backgroundNames.size(); ++i)
        course.backgrounds[i] = LoadBackground(contents.backgroundNames[i]);

    PutCourseShapes(std::move(contents), course);
    for (auto& flags : race.gatesPassed) flags.reserve(course.gates.size());
    return 0;
}
