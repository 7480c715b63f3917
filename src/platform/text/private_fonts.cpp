// Private font registration: a family name leads to a font file. Fonts are
// opened from the file and read their glyphs as they need them (the game's
// Japanese faces are megabytes each); an open font keeps its own handle on
// the file, so unregistering never pulls data from under it.
#include "platform/text/private_fonts.h"

#include <SDL.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <filesystem>
#include <iterator>

namespace {

struct PrivateFont {
    std::string path;      // as registered
    std::string location;  // absolute
    std::vector<std::string> families;
};

std::vector<PrivateFont>& Registered() {
    static std::vector<PrivateFont> fonts;
    return fonts;
}

// Nothing when the bytes are not valid text in that encoding.
std::string Convert(const char* fromCode, const FT_Byte* data, FT_UInt length) {
    SDL_iconv_t converter = SDL_iconv_open("UTF-8", fromCode);
    if (converter == reinterpret_cast<SDL_iconv_t>(-1)) return {};
    // Three UTF-8 bytes cover any character of one input byte or two.
    std::string text(3 * static_cast<std::size_t>(length), '\0');
    const char* in = reinterpret_cast<const char*>(data);
    size_t inLeft = length;
    char* out = text.data();
    size_t outLeft = text.size();
    const size_t result = SDL_iconv(converter, &in, &inLeft, &out, &outLeft);
    SDL_iconv_close(converter);
    if (result == SDL_ICONV_ERROR || result == SDL_ICONV_E2BIG || result == SDL_ICONV_EILSEQ ||
        result == SDL_ICONV_EINVAL || inLeft != 0)
        return {};
    text.resize(text.size() - outLeft);
    return text;
}

// Name strings are UTF-16BE on the Unicode and Windows platforms; Mac entries
// use the old Mac encodings (Roman, Japanese as Shift-JIS).
std::string DecodeName(const FT_SfntName& name) {
    switch (name.platform_id) {
        case TT_PLATFORM_APPLE_UNICODE:
        case TT_PLATFORM_MICROSOFT:
            return Convert("UTF-16BE", name.string, name.string_len);
        case TT_PLATFORM_MACINTOSH:
            if (name.encoding_id == TT_MAC_ID_ROMAN) return Convert("MACINTOSH", name.string, name.string_len);
            if (name.encoding_id == TT_MAC_ID_JAPANESE) return Convert("SHIFT_JIS", name.string, name.string_len);
            return {};
        default:
            return {};
    }
}

FT_Library FreeType() {
    static FT_Library library = [] {
        FT_Library created = nullptr;
        return FT_Init_FreeType(&created) == 0 ? created : nullptr;
    }();
    return library;
}

void AddUnique(std::vector<std::string>& names, std::string name) {
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
}

std::vector<std::string> FamilyNames(FT_Face face) {
    std::vector<std::string> names;
    if (face->family_name) AddUnique(names, face->family_name);
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
        if (name.name_id == TT_NAME_ID_FONT_FAMILY || name.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY)
            AddUnique(names, DecodeName(name));
    }
    FT_Done_Face(face);
    return names;
}
}  // namespace

std::optional<std::vector<std::string>> ReadFontFileFamilyNames(const std::string& path) {
    FT_Library library = FreeType();
    FT_Face face = nullptr;
    std::error_code error;
    if (!library || !std::filesystem::is_regular_file(path, error) || FT_New_Face(library, path.c_str(), 0, &face) != 0)
        return std::nullopt;
    return FamilyNames(face);
}

bool RegisterPrivateFont(const std::string& path) {
    auto families = ReadFontFileFamilyNames(path);
    if (!families) return false;
    std::error_code error;
    const std::filesystem::path location = std::filesystem::absolute(path, error);
    if (error) return false;
    Registered().push_back({path, location.string(), std::move(*families)});
    return true;
}

bool UnregisterPrivateFont(const std::string& path) {
    auto& fonts = Registered();
    // Registrations are counted: the latest one of the path goes first.
    const auto found = std::find_if(fonts.rbegin(), fonts.rend(), [&](const PrivateFont& f) { return f.path == path; });
    if (found == fonts.rend()) return false;
    fonts.erase(std::next(found).base());
    return true;
}

std::string FindPrivateFont(const std::string& family) {
    const auto& fonts = Registered();
    for (auto font = fonts.rbegin(); font != fonts.rend(); ++font)
        for (const std::string& name : font->families)
            if (SDL_strcasecmp(name.c_str(), family.c_str()) == 0) return font->location;
    return {};
}
