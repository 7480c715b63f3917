// Loading a course file into one of the three courses.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/render/graphics.h"
#include "race/course.h"
#include "race/course_file_reader.h"
#include "race/course_rules.h"

namespace {


// Pictures larger than this are not a course's background.
constexpr std::size_t kMaxBackgroundBytes = 16 * 1024 * 1024;

// From the course's own folder first (a player's course), then the game's pictures.
int LoadBackground(std::string name, const std::string& ownFolder) {
    // The name comes out of the course file, so it is checked before any path is built from it. A
    // refused name gives -1, the same as a picture that does not load.
    if (!IsSafeBackgroundName(name)) return -1;
    for (char& c : name)
        if (c == '\\') c = '/';
    if (!ownFolder.empty())
        if (const int own = LoadImageFromDisk(ownFolder + "/" + name, kMaxBackgroundBytes); own != -1) return own;
    return LoadImageFile("Data/Graphic/" + name, 0);
}
}  // namespace

// The multiplication wraps at 64 bits by design, and empty text gives the starting value. Reading
// bytes as unsigned char matters: a signed byte above 0x7F would spread its sign over the upper
// bits and change the hash.
std::uint64_t HashCourseText(std::string_view text) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

std::string CourseHashText(std::uint64_t hash) {
    // Sixteen digits and the closing zero; the format pads, so a hash of 1 becomes fifteen zeros
    // and a 1.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::optional<std::string> ReadCourseFileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text;
    char buffer[64 * 1024];
    // The last, short block sets the stream's fail state but still has a count, so it is appended
    // before the next read gives 0.
    while (text.size() < kMaxCourseFileBytes && file.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxCourseFileBytes) text.resize(kMaxCourseFileBytes);
    return text;
}

int CCourse::LoadCourseFile(int index, const std::string& path, const std::string& ownFolder, std::uint64_t receivedHash) {
    if (!HasCourse(index)) return -1;
    const std::optional<std::string> text = ReadCourseFileText(path);
    if (!text) return -1;

    CourseFileContents contents = ReadCourseText(*text);
    CourseData& course = courses[static_cast<std::size_t>(index)];
    course.fileHash = HashCourseText(*text);
    // Checked while the contents are still whole; PutCourseShapes below takes them over.
    course.problems = CheckCourse(contents);

    course.backgroundCount = static_cast<std::uint32_t>(contents.backgroundNames.size());
    course.backgrounds = std::make_unique<int[]>(contents.backgroundNames.size());
    for (std::size_t i = 0; i < contents.backgroundNames.size(); ++i) {
        // A received course's pictures were kept by its hash and their place.
        int received = -1;
        // A hash of 0 means the course was not received, so only the names in the file are tried.
        if (receivedHash != 0)
            received = LoadImageFromDisk(ReceivedPicturePath(receivedHash, static_cast<int>(i)), kMaxBackgroundBytes);
        course.backgrounds[i] = received != -1 ? received : LoadBackground(contents.backgroundNames[i], ownFolder);
    }

    PutCourseShapes(std::move(contents), course);
    for (auto& flags : race.gatesPassed) flags.reserve(course.gates.size());
    return 0;
}
