#include "platform/render/gl_texture.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/render/gl_renderer.h"

namespace {
// Each live texture's size, for the memory accounts.
std::unordered_map<unsigned, std::size_t>& TextureSizes() {
    static std::unordered_map<unsigned, std::size_t> sizes;
    return sizes;
}
std::size_t textureBytes = 0;

void CutAlpha(std::vector<std::uint8_t>& rgba) {
    for (std::size_t a = 3; a < rgba.size(); a += 4) rgba[a] = rgba[a] >= 128 ? 255 : 0;
}
// Premultiplies the colours by their alpha in place (SDL's own routine takes
// only ARGB8888); true when every texel is fully opaque.
bool PremultiplyAlpha(std::vector<std::uint8_t>& rgba) {
    bool opaque = true;
    for (std::uint8_t* texel = rgba.data(); texel != rgba.data() + rgba.size(); texel += 4) {
        const unsigned alpha = texel[3];
        if (alpha == 255) continue;
        opaque = false;
        for (int c = 0; c < 3; ++c) texel[c] = static_cast<std::uint8_t>((texel[c] * alpha + 127) / 255);
    }
    return opaque;
}
// The next smaller copy of premultiplied RGBA texels, each the mean of the
// two by two it covers (an odd last row or column is left out, as the GL's
// own filter does). Made here rather than by the GL, whose software drivers
// compile a shader for it that costs more than the whole picture.
void HalveTexels(const std::uint8_t* from, int width, int height, std::vector<std::uint8_t>& to, int* halfWidth,
                 int* halfHeight) {
    const int w = width > 1 ? width / 2 : 1;
    const int h = height > 1 ? height / 2 : 1;
    to.resize(static_cast<std::size_t>(w) * h * 4);
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const std::size_t right = width > 1 ? 4 : 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* top = from + static_cast<std::size_t>(height > 1 ? 2 * y : 0) * stride;
        const std::uint8_t* bottom = height > 1 ? top + stride : top;
        std::uint8_t* out = to.data() + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, top += 2 * right, bottom += 2 * right, out += 4)
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<std::uint8_t>((top[c] + top[c + right] + bottom[c] + bottom[c + right] + 2) / 4);
    }
    *halfWidth = w;
    *halfHeight = h;
}

}  // namespace

PreparedTexture PrepareTexture(SDL_Surface* surface, bool hardEdges, bool mipmapped) {
    PreparedTexture prepared;
    if (!surface) return prepared;
    // Converted straight into the texture's first level: a picture's pixels
    // are copied once, not into a surface and again out of it. A palette or
    // a colour key (a transparent colour) takes the surface's own conversion.
    SDL_Surface* source = surface;
    if (SDL_ISPIXELFORMAT_INDEXED(surface->format->format) || SDL_HasColorKey(surface))
        source = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!source) return prepared;
    std::vector<std::uint8_t> level(static_cast<std::size_t>(source->w) * source->h * 4);
    const bool converted = SDL_ConvertPixels(source->w, source->h, source->format->format, source->pixels,
                                             source->pitch, SDL_PIXELFORMAT_RGBA32, level.data(), source->w * 4) == 0;
    if (source != surface) SDL_FreeSurface(source);
    if (!converted) return prepared;
    if (hardEdges) CutAlpha(level);
    prepared.opaque = PremultiplyAlpha(level);
    prepared.width = surface->w;
    prepared.height = surface->h;
    // A picture of one colour (a fade, a flash) draws the same from one texel.
    if (std::all_of(level.begin(), level.end(), [&, i = std::size_t{0}](std::uint8_t value) mutable {
            return value == level[i++ % 4];
        })) {
        level.resize(4);
        prepared.oneColour = true;
        prepared.levels.push_back(std::move(level));
        return prepared;
    }
    prepared.levels.push_back(std::move(level));
    if (mipmapped) AddSmallerCopies(prepared);
    return prepared;
}

void AddSmallerCopies(PreparedTexture& prepared) {
    if (prepared.levels.size() != 1 || prepared.oneColour) return;
    int width = prepared.width, height = prepared.height;
    while (width > 1 || height > 1) {
        std::vector<std::uint8_t> next;
        HalveTexels(prepared.levels.back().data(), width, height, next, &width, &height);
        prepared.levels.push_back(std::move(next));
    }
}

unsigned UploadPreparedTexture(PreparedTexture prepared, int firstLevel, bool smallerCopies) {
    if (prepared.levels.empty() || !IsGlRendererRunning()) return 0;
    const std::size_t first =
        prepared.oneColour ? 0 : std::min(static_cast<std::size_t>(std::max(firstLevel, 0)), prepared.levels.size() - 1);
    int width = prepared.oneColour ? 1 : prepared.width, height = prepared.oneColour ? 1 : prepared.height;
    for (std::size_t n = 0; n < first; ++n) {
        std::vector<std::uint8_t>().swap(prepared.levels[n]);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    if (!smallerCopies) prepared.levels.resize(first + 1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    std::size_t bytes = 0;
    for (std::size_t n = first; n < prepared.levels.size(); ++n) {
        glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(n - first), GL_RGBA8, width, height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, prepared.levels[n].data());
        bytes += prepared.levels[n].size();
        // Each copy goes as soon as the GL has its own: the peak holds one picture, not two.
        std::vector<std::uint8_t>().swap(prepared.levels[n]);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    const std::size_t levels = prepared.levels.size() - first;
    const bool mipmapped = levels > 1;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    TextureSizes()[texture] = bytes;
    textureBytes += bytes;
    NoteGpuContentChanged();
    return texture;
}

unsigned UploadTexture(SDL_Surface* surface, bool hardEdges, bool* opaque, bool mipmapped) {
    if (!surface || !IsGlRendererRunning()) return 0;
    PreparedTexture prepared = PrepareTexture(surface, hardEdges, mipmapped);
    if (opaque) *opaque = prepared.opaque;
    return UploadPreparedTexture(std::move(prepared));
}

void ReplaceTexels(unsigned texture, int left, int top, int width, int height, const std::uint8_t* rgba) {
    if (texture == 0 || !IsGlRendererRunning()) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    NoteGpuContentChanged();
}

void DeleteTexture(unsigned texture) {
    if (texture == 0 || !IsGlRendererRunning()) return;
    GLuint name = texture;
    glDeleteTextures(1, &name);
    const auto found = TextureSizes().find(texture);
    if (found == TextureSizes().end()) return;
    textureBytes -= found->second;
    TextureSizes().erase(found);
}

std::size_t TextureBytes() { return textureBytes; }
