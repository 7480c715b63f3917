#pragma once
// The readers of outside data, each as one entry that takes raw bytes. The
// fuzzers call them, and the test suite replays every input the fuzzers
// ever found troublesome through the same entries.
#include <cstddef>
#include <cstdint>
#include <string>

void FuzzCourseFile(const std::uint8_t* data, std::size_t size);
// A course file read and put into the game's grids: the walls' and the
// computer drivers' track grid.
void FuzzCourseLoad(const std::uint8_t* data, std::size_t size);
void FuzzModelFile(const std::uint8_t* data, std::size_t size);
void FuzzKeyConfig(const std::uint8_t* data, std::size_t size);
void FuzzBestLaps(const std::uint8_t* data, std::size_t size);
// A packet from another machine in a network game.
void FuzzNetMessage(const std::uint8_t* data, std::size_t size);
// A course sent by a network game's host: the pieces it comes in, the
// package they make and the checks a guest holds it to.
void FuzzCoursePackage(const std::uint8_t* data, std::size_t size);
// A datagram to the lobby service (or a game's side door): read, and handed
// to a running service as from a host, a stranger and on a relay port.
void FuzzInviteMessage(const std::uint8_t* data, std::size_t size);
// A replay or ghost file, or (first byte 0, 1 or 2) the payload of one.
void FuzzReplay(const std::uint8_t* data, std::size_t size);

// Runs the entry of a target by name; false for an unknown name.
bool RunFuzzEntry(const std::string& target, const std::uint8_t* data, std::size_t size);
