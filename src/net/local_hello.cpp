#include "net/local_hello.h"

#include "platform/files/files.h"

std::vector<std::uint64_t> CourseFileHashes(const CourseFiles& files) {
    std::vector<std::uint64_t> hashes(files.size(), 0);
    for (std::size_t course = 0; course < files.size(); ++course)
        if (const auto bytes = ReadMediaFile(files[course])) hashes[course] = HashBytes(*bytes);
    return hashes;
}

std::string CleanMachineName(const std::string& raw) {
    std::string name;
    for (std::size_t i = 0; i < raw.size();) {
        // One character: its lead byte says how long it is.
        const auto lead = static_cast<unsigned char>(raw[i]);
        const std::size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        const std::string character = raw.substr(i, length);
        if (IsCleanText(character)) {
            if (name.size() + character.size() > kMaxNameBytes) break;
            name += character;
            i += length;
        } else {
            i += 1;  // a stray byte: skip it alone, so a broken character does not eat the next
        }
    }
    // Spaces at the ends say nothing.
    const std::size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos) return "zarnetto";
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

HelloMessage LocalHello(const std::string& gameVersion, const std::string& machineName, const CourseFiles& files) {
    HelloMessage hello;
    hello.gameVersion = gameVersion;
    hello.protocolVersion = kProtocolVersion;
    hello.machineName = CleanMachineName(machineName);
    hello.courseHashes = CourseFileHashes(files);
    return hello;
}
