/*
 * Copies a decoded SDL surface into an OpenGL texture with premultiplied alpha, and frees such
 * textures; 0 stands for no texture, and both entry points do nothing unless the renderer is
 * running.
 */
#include "platform/gl_texture.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/gl_renderer.h"

namespace {
// Alpha 128 becomes 255 and 127 becomes 0.
void CutAlpha(SDL_Surface* rgba) {
    for (int y = 0; y < rgba->h; ++y) {
        Uint8* row = static_cast<Uint8*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) row[x * 4 + 3] = row[x * 4 + 3] >= 128 ? 255 : 0;
    }
}
}  // namespace

unsigned UploadTexture(SDL_Surface* surface, bool hardEdges) {
    if (!surface || !IsGlRendererRunning()) return 0;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return 0;
    // Must precede premultiplying, or the colours would stay scaled by the old alpha.
    if (hardEdges) CutAlpha(rgba);
    SDL_PremultiplyAlpha(rgba->w, rgba->h, rgba->format->format, rgba->pixels, rgba->pitch, rgba->format->format,
                         rgba->pixels, rgba->pitch);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // OpenGL counts the row length in pixels, so the byte pitch is divided by 4.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    // This setting is global state and would skew later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    return texture;
}

void DeleteTexture(unsigned texture) {
    if (texture == 0 || !IsGlRendererRunning()) return;
    GLuint name = texture;
    glDeleteTextures(1, &name);
}
