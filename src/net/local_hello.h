#pragma once
// How this machine introduces itself in a network game: its versions, a
// fingerprint of each course file as the game reads it, and a name fit for
// the other machines' screens.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol.h"

// The game's own course files in order, as the media file layer names them.
using CourseFiles = std::vector<std::string>;

// HashBytes of each course file through the media file layer; 0 for one that
// cannot be read.
std::vector<std::uint64_t> CourseFileHashes(const CourseFiles& files);

// A name shown on the other machines: the printable characters of `raw`, cut
// to whole characters within kMaxNameBytes; a stand-in when none are left.
std::string CleanMachineName(const std::string& raw);

HelloMessage LocalHello(const std::string& gameVersion, const std::string& machineName, const CourseFiles& files);
