/*
 * Turns records text into a map and back. Parsing cuts the text into lines and has ReadField eat
 * the fields off the front of each; a line that fails to parse or disagrees with Check is skipped
 * and the rest are kept. Formatting writes the same Check, so the two directions must change
 * together.
 */
#include "race/course_records_file.h"

#include <charconv>
#include <cstdio>

#include "course/course_data.h"

namespace {
constexpr std::string_view kFirstLine = "zarnetto course records 1";

// Changing a constant or shift here makes lines already on disk fail their check and lose their
// records.
std::uint32_t Check(std::uint64_t hash, int lapMs) {
    std::uint64_t mix = hash ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(lapMs)) * 0x9E3779B97F4A7C15ull);
    mix ^= mix >> 29;
    mix *= 0xBF58476D1CE4E5B9ull;
    mix ^= mix >> 32;
    return static_cast<std::uint32_t>(mix);
}

// Takes one field and the space after it off the front of line, which stays untouched on failure.
// A digits of 0 accepts any length but empty.
template <class Number>
bool ReadField(std::string_view& line, Number& value, int base, std::size_t digits) {
    const std::size_t end = line.find(' ');
    const std::string_view field = line.substr(0, end);
    if (field.empty() || (digits && field.size() != digits)) return false;
    const auto [stop, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
    if (error != std::errc() || stop != field.data() + field.size()) return false;
    line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
    return true;
}
}  // namespace

CourseRecords ParseCourseRecords(std::string_view text) {
    CourseRecords records;
    // The cut can split the last line; the fixed eight digits of the check then make that line
    // fail.
    if (text.size() > kMaxCourseRecordsBytes) text = text.substr(0, kMaxCourseRecordsBytes);
    std::size_t start = 0;
    bool first = true;
    while (start < text.size() && records.size() < kMostCourseRecords) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            if (line != kFirstLine) return {};
            first = false;
            continue;
        }
        std::uint64_t hash = 0;
        int lapMs = 0;
        std::uint32_t check = 0;
        if (!ReadField(line, hash, 16, 16) || !ReadField(line, lapMs, 10, 0) || !ReadField(line, check, 16, 8) ||
            !line.empty())
            continue;
        if (lapMs <= 0 || lapMs >= NoTime || check != Check(hash, lapMs)) continue;
        // The same course twice: the faster lap is its record.
        auto [at, added] = records.emplace(hash, lapMs);
        if (!added && lapMs < at->second) at->second = lapMs;
    }
    return records;
}

std::string FormatCourseRecords(const CourseRecords& records) {
    std::string text(kFirstLine);
    text += '\n';
    for (const auto& [hash, lapMs] : records) {
        if (lapMs <= 0 || lapMs >= NoTime) continue;
        // The longest line is 16 + 1 + 10 + 1 + 8 + 1 = 37 characters, so it fits with its
        // terminator.
        char line[64];
        std::snprintf(line, sizeof line, "%016llx %d %08x\n", static_cast<unsigned long long>(hash), lapMs,
                      static_cast<unsigned>(Check(hash, lapMs)));
        text += line;
    }
    return text;
}
