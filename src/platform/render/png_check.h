#pragma once
// A PNG file checked without decoding it: signature, header and every chunk
// with its checksum, through to the end chunk. Lets the game load its pictures
// at once and decode each only when it is first drawn.
#include <cstdint>
#include <vector>

bool HasPngSignature(const std::vector<std::uint8_t>& bytes);
// True for a whole, undamaged PNG whose size a GPU can hold; its size then.
bool CheckPng(const std::vector<std::uint8_t>& bytes, int* width, int* height);
