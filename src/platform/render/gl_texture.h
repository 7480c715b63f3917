#pragma once
// Pictures on the GPU.
#include <cstddef>

struct SDL_Surface;

// Uploads the surface once as an RGBA texture with premultiplied alpha.
// hardEdges: alpha is cut to fully on or off (plain, not anti-aliased text).
// 0 when there is no renderer or the surface cannot be converted. opaque, if
// given, tells whether every texel is fully opaque (drawn without blending).
// mipmapped: smaller copies are made too, so a picture drawn smaller than its
// size (a small window) is filtered from them instead of shimmering.
unsigned UploadTexture(SDL_Surface* surface, bool hardEdges = false, bool* opaque = nullptr, bool mipmapped = false);
void DeleteTexture(unsigned texture);
// What the live textures take, mipmaps included (an estimate: 4 bytes a texel).
std::size_t TextureBytes();
