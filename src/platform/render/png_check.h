#pragma once
// A PNG file checked without keeping its pixels: signature, header and every
// chunk with its checksum, through to the end chunk, and the image data
// inflated (and thrown away) to see every row is there. Lets the game load its
// pictures at once, turn away any that would not decode, and decode each only
// when it is first drawn.
#include <cstdint>
#include <vector>

bool HasPngSignature(const std::vector<std::uint8_t>& bytes);
// True for a whole, undamaged PNG whose size a GPU can hold and whose
// pixels inflate; its size then.
bool CheckPng(const std::vector<std::uint8_t>& bytes, int* width, int* height);
