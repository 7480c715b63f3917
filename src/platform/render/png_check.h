#pragma once
// A PNG file checked without keeping its pixels: signature, header and every
// chunk with its checksum, through to the end chunk, and (the full check) the
// image data inflated and thrown away to see every row is there.
#include <cstdint>
#include <vector>

bool HasPngSignature(const std::vector<std::uint8_t>& bytes);
// True for a whole, undamaged PNG whose size a GPU can hold and whose
// pixels inflate; its size then. For pictures from outside the game's own
// media, which must be known good before they are kept.
bool CheckPng(const std::vector<std::uint8_t>& bytes, int* width, int* height);
// The same without inflating the pixels: the game's pictures are checked so
// when loaded and decoded once, when needed, where a picture whose pixels
// would not inflate is found (damage to the file is caught by the checksums).
bool CheckPngChunks(const std::vector<std::uint8_t>& bytes, int* width, int* height);
