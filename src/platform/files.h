#pragma once
// The media file layer. Paths are relative to the working directory. With
// archives enabled, a directory such as Data/Graphic may instead be supplied
// as the zip archive Data/Graphic.<extension> holding the same files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

bool StartMediaFiles(bool useArchives, const std::string& archiveExtension);
void StopMediaFiles();
// The whole file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadMediaFile(const std::string& path);

// Writes a player's file so that a crash never leaves it half-written: the
// text goes to a temporary file beside it, which then replaces the old one.
// Returns false when the file could not be written.
bool WriteFileAtomically(const std::string& path, const std::string& content);
