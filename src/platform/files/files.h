#pragma once
// The media file layer. Paths such as "Data/Graphic/tuna.png" are relative to
// the media folder: the working directory when the game runs from a checkout,
// the game's share folder when it is installed. With archives enabled, a
// directory such as Data/Graphic may instead be supplied as the zip archive
// Data/Graphic.<extension> holding the same files.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

bool StartMediaFiles(bool useArchives, const std::string& archiveExtension);
// The folder holding the game's Data/ folder of media; empty means the working
// directory. Takes effect at the next StartMediaFiles.
void SetMediaRoot(const std::string& root);
// A media file as a plain path, for what opens files itself (course files,
// font files).
std::string MediaFilePath(const std::string& path);
void StopMediaFiles();
// The whole file, or nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadMediaFile(const std::string& path);
// The same file as a stream read as it is needed (music played as it
// decodes); null where ReadMediaFile would give nothing. Closing it closes
// the file.
struct SDL_RWops;
SDL_RWops* OpenMediaStream(const std::string& path);

// Where a player's own file (bindings, records, settings, replays) lives,
// given its path under the game folder such as "Data/Config/KeyConfig.cfg".
// Played from a checkout that is the path itself, relative to the working
// directory; an installed game keeps these files in a folder of the user's.
// Empty when the player's files cannot be kept anywhere (an installed game
// that finds no home folder): reading it fails, writing it is refused.
std::string PlayerFilePath(const std::string& path);
// The folder that stands in for the working directory for players' files;
// empty means the working directory itself.
void SetPlayerFileRoot(const std::string& root);
// No folder for players' files at all: the game plays on its defaults.
void KeepNoPlayerFiles();

// The folder of the players' own courses: Data/Course/User in a checkout,
// Courses/ in the players' folder of an installed game; empty when the
// player's files cannot be kept anywhere.
std::string PlayerCourseFolder();
// The names (not paths) of the regular files directly in a folder whose names
// end in the extension, in byte order, at most `most` of them; none for a
// folder that is missing or cannot be read.
std::vector<std::string> ListFolderFiles(const std::string& folder, const std::string& extension, std::size_t most);
// A whole file of the real file system, or nothing when it cannot be read or
// holds more than maxBytes.
std::optional<std::vector<std::uint8_t>> ReadDiskFile(const std::string& path, std::size_t maxBytes);

// Where the game found itself at start-up.
struct GameFolders {
    std::string media;   // holds the Data/ folder of media
    std::string player;  // holds the players' Data/ folder; empty when no home folder is known
};
// The folders of a game installed beside this executable (its media in
// ../share/zarnetto, the players' files in $XDG_DATA_HOME/zarnetto), or
// nothing when the executable is not installed: run from a checkout, the
// game keeps to its working directory.
std::optional<GameFolders> FindInstalledGame();
// Media and players' files from those folders; before StartLibrary.
void UseGameFolders(const GameFolders& folders);

// Writes a player's file so that a crash never leaves it half-written: the
// text goes to a temporary file beside it, which then replaces the old one.
// Missing folders below the players' folder of an installed game are made
// first (readable by the player alone); elsewhere the folder must exist.
// Returns false when the file could not be written.
// With keepReplacedAs, the file being replaced is renamed to that path once
// the new text is whole on disk, just before the new file takes its place:
// a save that fails leaves both files as they were, and the kept file is
// always a whole one.
bool WriteFileAtomically(const std::string& path, const std::string& content, const std::string& keepReplacedAs = "");

// Points inside WriteFileAtomically where a test may cut a save short, as if
// the game died there: the temporary file is left as a crash would leave it.
enum class SaveStage {
    TemporaryOpened,     // the temporary file exists but is still empty
    TemporaryWritten,    // the temporary file holds the whole new text
    BeforeReplace,       // closed and flushed, just before it replaces the old file
};
// The hook returns false to stop the save at that stage (the save then
// reports failure). An empty hook removes it.
void SetSaveFaultHook(std::function<bool(SaveStage)> hook);

// zlib compression of a block of bytes, and its inverse. Decompress refuses
// (nothing) a damaged stream and one that would grow past maxSize bytes.
std::string CompressBytes(const std::string& bytes);
std::optional<std::string> DecompressBytes(const std::string& compressed, std::size_t maxSize);
