// Images: read through the media file layer (so archives work), decoded with
// SDL_image and uploaded to the GPU once, kept until deleted. A PNG is only
// checked when it is loaded and decoded when it is first drawn: the game
// loads every picture at start-up, and most are not on the first screens.
#include "platform/render/image_store.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/call_log.h"
#include "platform/files/files.h"
#include "platform/render/gl_texture.h"
#include "platform/render/graphics.h"
#include "platform/render/png_check.h"
#include "platform/subsystems.h"

namespace {
struct Slot {
    bool alive = false;
    StoredImage image;
    std::vector<std::uint8_t> encoded;  // a checked PNG not drawn yet
    bool undrawable = false;            // passed the check but did not decode
};

// Handles are slot indices; slots are never reused, so a stale handle stays invalid.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots;
    return slots;
}

SDL_Surface* DecodeImage(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return nullptr;
    return IMG_Load_RW(stream, 1);
}

Slot* FindSlot(int image) {
    auto& slots = Slots();
    if (image < 0 || image >= static_cast<int>(slots.size()) || !slots[image].alive) return nullptr;
    return &slots[image];
}

// Decodes and uploads a picture; false when it cannot be drawn.
bool Upload(SDL_Surface* surface, StoredImage* image) {
    image->texture = UploadTexture(surface, false, &image->opaque, true);
    return image->texture != 0;
}

void DecodeOnFirstDraw(Slot& slot) {
    std::vector<std::uint8_t> bytes;
    bytes.swap(slot.encoded);
    SDL_Surface* surface = DecodeImage(bytes);
    const bool sameSize = surface && surface->w == slot.image.width && surface->h == slot.image.height;
    if (!sameSize || !Upload(surface, &slot.image)) {
        std::fprintf(stderr, "a picture does not decode and is left out: %s\n", SDL_GetError());
        slot.undrawable = true;
    }
    if (surface) SDL_FreeSurface(surface);
}
}  // namespace

const StoredImage* FindImage(int image) {
    const Slot* slot = FindSlot(image);
    return slot ? &slot->image : nullptr;
}

const StoredImage* FindImageForDrawing(int image) {
    Slot* slot = FindSlot(image);
    if (!slot) return nullptr;
    if (!slot->encoded.empty()) DecodeOnFirstDraw(*slot);
    return slot->undrawable ? nullptr : &slot->image;
}

namespace {
int StoreImage(std::optional<std::vector<std::uint8_t>> bytes) {
    if (!bytes) return -1;
    Slot slot;
    slot.alive = true;
    if (HasPngSignature(*bytes)) {
        if (!CheckPng(*bytes, &slot.image.width, &slot.image.height)) return -1;
        if (HasGpu()) slot.encoded = std::move(*bytes);
    } else {
        SDL_Surface* surface = DecodeImage(*bytes);
        if (!surface) return -1;
        slot.image.width = surface->w;
        slot.image.height = surface->h;
        const bool uploaded = !HasGpu() || Upload(surface, &slot.image);
        SDL_FreeSurface(surface);
        if (!uploaded) return -1;
    }
    Slots().push_back(std::move(slot));
    return static_cast<int>(Slots().size()) - 1;
}
}  // namespace

int LoadImageFile(const std::string& path, int flag) {
    if (IsCallLogging()) LogCall("LoadImageFile", {static_cast<double>(flag)}, path);
    return StoreImage(ReadMediaFile(path));
}

int LoadImageFromDisk(const std::string& path, std::size_t maxBytes) {
    if (IsCallLogging()) LogCall("LoadImageFromDisk", {}, path);
    return StoreImage(ReadDiskFile(path, maxBytes));
}

int CreateImageFromPixels(int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (IsCallLogging()) LogCall("CreateImageFromPixels", {static_cast<double>(width), static_cast<double>(height)});
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return -1;
    Slot slot;
    slot.alive = true;
    slot.image.width = width;
    slot.image.height = height;
    if (HasGpu()) {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height,
                                                                  32, width * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surface) return -1;
        const bool uploaded = Upload(surface, &slot.image);
        SDL_FreeSurface(surface);
        if (!uploaded) return -1;
    }
    Slots().push_back(std::move(slot));
    return static_cast<int>(Slots().size()) - 1;
}

bool WritePngFile(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return false;
    std::error_code error;
    const std::filesystem::path where(path);
    if (where.has_parent_path()) std::filesystem::create_directories(where.parent_path(), error);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba.data()), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    const std::string temporary = path + ".tmp";
    const bool written = IMG_SavePNG(surface, temporary.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int PrepareImage(int image) { return FindImageForDrawing(image) ? 0 : -1; }

int DeleteImage(int image, int flag) {
    if (IsCallLogging()) LogCall("DeleteImage", {static_cast<double>(image), static_cast<double>(flag)});
    if (!FindImage(image)) return -1;
    Slot& slot = Slots()[image];
    DeleteTexture(slot.image.texture);
    slot = Slot{};
    return 0;
}

int GetImageSize(int image, int* width, int* height) {
    if (IsCallLogging()) LogCall("GetImageSize", {static_cast<double>(image)});
    const StoredImage* stored = FindImage(image);
    if (!stored) return -1;
    if (width) *width = stored->width;
    if (height) *height = stored->height;
    return 0;
}

void ReleaseAllImages() {
    for (Slot& slot : Slots()) DeleteTexture(slot.image.texture);
    Slots().clear();
}
