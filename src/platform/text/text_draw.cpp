// Text drawing. Each string is rasterised once, in white, into a texture that
// is tinted by the colour when drawn; strings not drawn for ten seconds are
// freed so the cache cannot grow without bound. Strings are rasterised at the
// size the screen is shown at, one texel per window pixel, so text is as
// crisp in a large window as at the screen's own size; a new scale starts a
// new cache.
#include "platform/text/text_draw.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/call_log.h"
#include "platform/text/font_store.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/gl_texture.h"
#include "platform/subsystems.h"
#include "platform/text/text.h"

namespace {
const std::int64_t kUnusedFramesBeforeEviction = 600;

struct CachedText {
    unsigned texture = 0;  // 0: the string draws nothing (empty, or the font cannot render it)
    int width = 0, height = 0;
    std::int64_t lastUsedFrame = 0;
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using StringsOfFont = std::unordered_map<std::string, CachedText, StringHash, std::equal_to<>>;

struct TextCache {
    std::unordered_map<int, StringsOfFont> fonts;
    std::int64_t frame = 0;
    double scale = 1.0;  // of the strings in the cache
};

TextCache& Cache() {
    static TextCache cache;
    return cache;
}

void ReleaseCachedStrings(TextCache& cache) {
    for (auto& [font, strings] : cache.fonts)
        for (auto& [text, cached] : strings) DeleteTexture(cached.texture);
    cache.fonts.clear();
}

CachedText Rasterise(int font, const std::string& text, double scale) {
    CachedText cached;
    TTF_Font* face = FontAtScale(font, scale);
    if (!face || text.empty()) return cached;
    SDL_Surface* surface = TTF_RenderUTF8_Blended(face, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!surface) return cached;
    cached.width = surface->w;
    cached.height = surface->h;
    cached.texture = UploadTexture(surface, !FontIsAntialiased(font));
    SDL_FreeSurface(surface);
    return cached;
}

const CachedText& Lookup(int font, const std::string& text) {
    TextCache& cache = Cache();
    const double scale = ScreenLetterbox().scale;
    if (scale != cache.scale) {
        ReleaseCachedStrings(cache);
        cache.scale = scale;
    }
    StringsOfFont& strings = cache.fonts[font];
    auto found = strings.find(std::string_view(text));
    if (found == strings.end()) found = strings.emplace(text, Rasterise(font, text, scale)).first;
    found->second.lastUsedFrame = cache.frame;
    return found->second;
}
}  // namespace

int DrawTextWithFont(int x, int y, const std::string& text, int colour, int font, int edgeColour, int vertical) {
    if (IsCallLogging())
        LogCall("DrawTextWithFont", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(colour),
                                     static_cast<double>(font), static_cast<double>(edgeColour),
                                     static_cast<double>(vertical)},
                text);
    if (!FontFromHandle(font)) return -1;
    if (!HasGpu()) return 0;
    // Our fonts have no edge, and every text of the game runs horizontally.
    const CachedText& cached = Lookup(font, text);
    if (cached.texture == 0) return 0;
    Paint paint;
    paint.colour[0] = static_cast<float>((colour >> 16) & 255) / 255.0f;
    paint.colour[1] = static_cast<float>((colour >> 8) & 255) / 255.0f;
    paint.colour[2] = static_cast<float>(colour & 255) / 255.0f;
    paint.texture = cached.texture;
    // Texels land on whole window pixels, one each.
    const Letterbox& box = ScreenLetterbox();
    const float texelsPerUnitX = static_cast<float>(box.width) / static_cast<float>(ScreenWidth());
    const float texelsPerUnitY = static_cast<float>(box.height) / static_cast<float>(ScreenHeight());
    const float left = SnapToPixelX(static_cast<float>(x)), top = SnapToPixelY(static_cast<float>(y));
    const float right = left + static_cast<float>(cached.width) / texelsPerUnitX;
    const float bottom = top + static_cast<float>(cached.height) / texelsPerUnitY;
    const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    DrawScreenQuad(corners, paint);
    return 0;
}

void AgeTextTextures() {
    TextCache& cache = Cache();
    ++cache.frame;
    if (cache.frame % 60 != 0) return;
    for (auto& [font, strings] : cache.fonts)
        std::erase_if(strings, [&](auto& entry) {
            if (cache.frame - entry.second.lastUsedFrame < kUnusedFramesBeforeEviction) return false;
            DeleteTexture(entry.second.texture);
            return true;
        });
}

void ReleaseTextTextures() { ReleaseCachedStrings(Cache()); }

