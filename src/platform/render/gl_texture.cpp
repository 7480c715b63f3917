#include "platform/render/gl_texture.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/render/gl_renderer.h"

namespace {
void CutAlpha(SDL_Surface* rgba) {
    for (int y = 0; y < rgba->h; ++y) {
        Uint8* row = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) row[x * 4 + 3] = row[x * 4 + 3] >= 128 ? 255 : 0;
    }
}
// Premultiplies the colours by their alpha in place (SDL's own routine takes
// only ARGB8888); true when every texel is fully opaque.
bool PremultiplyAlpha(SDL_Surface* rgba) {
    bool opaque = true;
    for (int y = 0; y < rgba->h; ++y) {
        Uint8* texel = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x, texel += 4) {
            const unsigned alpha = texel[3];
            if (alpha == 255) continue;
            opaque = false;
            for (int c = 0; c < 3; ++c) texel[c] = static_cast<Uint8>((texel[c] * alpha + 127) / 255);
        }
    }
    return opaque;
}
}  // namespace

unsigned UploadTexture(SDL_Surface* surface, bool hardEdges, bool* opaque, bool mipmapped) {
    if (!surface || !IsGlRendererRunning()) return 0;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return 0;
    if (hardEdges) CutAlpha(rgba);
    const bool allOpaque = PremultiplyAlpha(rgba);
    if (opaque) *opaque = allOpaque;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (mipmapped) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    NoteGpuContentChanged();
    return texture;
}

void DeleteTexture(unsigned texture) {
    if (texture == 0 || !IsGlRendererRunning()) return;
    GLuint name = texture;
    glDeleteTextures(1, &name);
}
