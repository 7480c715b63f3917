// Fonts: private font files, face lookup and font handles (SDL_ttf).
#include "platform/text/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <optional>

#include "platform/files/files.h"
#include "platform/text/font_store.h"
#include "platform/text/private_fonts.h"
#include "platform/subsystems.h"

namespace {

constexpr int kDefaultSize = 16;
constexpr int kDefaultThickness = 6;
constexpr int kDefaultType = 0;
constexpr int kAntialiasedType = 2;
constexpr int kLargestSize = 1024;
// Thicker than the normal weight draws bold.
constexpr int kBoldThickness = 7;
// The game's own Japanese face, used when a face cannot be found.
constexpr const char* kDefaultFaceFile = "Data/Font/ume-tmo3.ttf";

// The font file of a face and the face's index within it.
struct FontSource {
    std::string file;
    long index = 0;
};

bool textStarted = false;

// fontconfig reading its configuration and caches (10-30 ms), started on
// another thread while the window opens.
std::future<void>& SystemFontsReading() {
    static std::future<void> reading;
    return reading;
}

std::optional<FontSource> MatchSystemFont(FcPattern* request, const char* exactFamily) {
    if (SystemFontsReading().valid()) SystemFontsReading().wait();
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, request, &result);
    if (!match) return std::nullopt;
    std::optional<FontSource> source;
    FcChar8* file = nullptr;
    bool familyMatches = !exactFamily;
    FcChar8* family = nullptr;
    for (int i = 0; !familyMatches && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        familyMatches = FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(exactFamily)) == 0;
    if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        source = FontSource{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
    return source;
}

// fontconfig substitutes freely; only a font really of that family counts.
std::optional<FontSource> FindSystemFace(const std::string& face) {
    FcPattern* request = FcPatternCreate();
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    auto source = MatchSystemFont(request, face.c_str());
    FcPatternDestroy(request);
    return source;
}

std::optional<FontSource> DefaultFace() {
    std::error_code error;
    if (const std::string file = MediaFilePath(kDefaultFaceFile); std::filesystem::is_regular_file(file, error))
        return FontSource{file, 0};
    FcPattern* japanese = FcPatternCreate();
    FcPatternAddString(japanese, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    auto source = MatchSystemFont(japanese, nullptr);
    FcPatternDestroy(japanese);
    if (source) return source;
    FcPattern* any = FcPatternCreate();
    source = MatchSystemFont(any, nullptr);
    FcPatternDestroy(any);
    return source;
}

std::optional<FontSource> ResolveFace(const std::string& face) {
    if (!face.empty()) {
        if (std::string file = FindPrivateFont(face); !file.empty()) return FontSource{std::move(file), 0};
        if (auto system = FindSystemFace(face)) return system;
    }
    return DefaultFace();
}

// The byte length of the longest run of whole UTF-8 characters within length.
std::size_t WholeCharacters(const std::string& text, int length) {
    std::size_t cut = std::min(static_cast<std::size_t>(std::max(length, 0)), text.size());
    if (cut == text.size()) return cut;
    // A continuation byte at the cut means the character before it is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace

// Font files are media: an installed game finds them in its share folder.
int AddPrivateFontFile(const std::string& path) { return RegisterPrivateFont(MediaFilePath(path)) ? 0 : -1; }

int RemovePrivateFontFile(const std::string& path) { return UnregisterPrivateFont(MediaFilePath(path)) ? 0 : -1; }

int CreateFontToHandle(const std::string& face, int size, int thickness, int type) {
    if (!textStarted) return -1;
    if (size < 0) size = kDefaultSize;
    if (thickness < 0) thickness = kDefaultThickness;
    if (type < 0) type = kDefaultType;
    if (size == 0 || size > kLargestSize) return -1;
    const auto source = ResolveFace(face);
    if (!source) return -1;
    return AddFontHandle({source->file, source->index, size, thickness >= kBoldThickness, type == kAntialiasedType});
}

int MeasureTextWidthWithFont(const std::string& text, int length, int font) {
    TTF_Font* face = FontFromHandle(font);
    if (!face) return 0;
    // Measured every frame for centred texts: a kept buffer spares the heap.
    static std::string measured;
    measured.assign(text, 0, WholeCharacters(text, length));
    if (measured.empty()) return 0;
    int width = 0;
    if (TTF_SizeUTF8(face, measured.c_str(), &width, nullptr) != 0) return 0;
    return width;
}

bool StartText() {
    if (textStarted) return true;
    if (TTF_Init() != 0) return false;
    // fontconfig starts itself when a face is first looked for among the
    // system's fonts, unless ReadSystemFontsEarly() started it already.
    textStarted = true;
    return true;
}

void ReadSystemFontsEarly() {
    if (!SystemFontsReading().valid()) SystemFontsReading() = std::async(std::launch::async, [] { FcInit(); });
}

void StopText() {
    if (!textStarted) return;
    CloseAllFonts();
    TTF_Quit();
    textStarted = false;
}
