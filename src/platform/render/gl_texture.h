#pragma once
// Pictures on the GPU.
#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Surface;

// Uploads the surface once as an RGBA texture with premultiplied alpha.
// hardEdges: alpha is cut to fully on or off (plain, not anti-aliased text).
// 0 when there is no renderer or the surface cannot be converted. opaque, if
// given, tells whether every texel is fully opaque (drawn without blending).
// mipmapped: smaller copies are made too, so a picture drawn smaller than its
// size (a small window) is filtered from them instead of shimmering.
// Texels ready for the GPU: premultiplied RGBA, level 0 and, for a mipmapped
// texture, every smaller copy down to 1 x 1. Made on any thread (no GL).
struct PreparedTexture {
    int width = 0, height = 0;
    bool opaque = false;
    bool oneColour = false;  // every texel alike: kept as a single texel
    std::vector<std::vector<std::uint8_t>> levels;  // empty: the surface could not be converted
};
PreparedTexture PrepareTexture(SDL_Surface* surface, bool hardEdges, bool mipmapped);
// On the GL's thread; 0 when there is no renderer or nothing prepared. Takes
// the texels, letting each level go once the GL holds it. From firstLevel on
// (a picture never drawn larger than that copy): the levels above it are
// left out, the texture's own sizes halved as often; texture coordinates
// being relative, it draws exactly as the whole chain would.
// smallerCopies false: that copy alone, drawn without smaller ones.
unsigned UploadPreparedTexture(PreparedTexture prepared, int firstLevel = 0, bool smallerCopies = true);
// Makes a picture prepared without its smaller copies whole (no GL).
void AddSmallerCopies(PreparedTexture& prepared);

unsigned UploadTexture(SDL_Surface* surface, bool hardEdges = false, bool* opaque = nullptr, bool mipmapped = false);
// Replaces a rectangle of a texture's largest copy with premultiplied RGBA
// texels, row after row (a texture without smaller copies).
void ReplaceTexels(unsigned texture, int left, int top, int width, int height, const std::uint8_t* rgba);
void DeleteTexture(unsigned texture);
// What the live textures take, mipmaps included (an estimate: 4 bytes a texel).
std::size_t TextureBytes();
