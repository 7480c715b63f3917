// Images: read through the media file layer (so archives work), decoded with
// SDL_image and uploaded to the GPU. A PNG is checked (whole, undamaged, of a
// size a texture can hold) when loaded and decoded once, when first needed:
// when first drawn, or ahead of that in the background when a page asks for
// it. A texture let go (a course no longer raced) is made again from the
// file: the game's own pictures are read again when needed, and only
// pictures from outside its media keep their file's bytes.
#include "platform/render/image_store.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/call_log.h"
#include "platform/files/files.h"
#include "platform/render/gl_texture.h"
#include "platform/render/graphics.h"
#include "platform/render/png_check.h"
#include "platform/subsystems.h"
#include "platform/system.h"

namespace {
using Bytes = std::vector<std::uint8_t>;
using SharedBytes = std::shared_ptr<const Bytes>;

// Pictures of one size drawn one at a time (an animated background's frames)
// in one texture: the part where they differ is changed to the frame drawn.
struct SharedFrames {
    unsigned texture = 0;
    int left = 0, top = 0, width = 0, height = 0;  // the part where they differ
    std::vector<std::vector<std::uint8_t>> parts;  // each frame's texels there
    std::vector<int> images;
    int shown = 0;  // the frame the texture holds
};

// Where a checked PNG's bytes come from each time it is decoded.
struct PictureSource {
    std::string mediaPath;  // one of the game's own: read from its file again
    SharedBytes bytes;      // from outside the game's media: kept as checked
    bool Known() const { return !mediaPath.empty() || bytes; }
};

struct Slot {
    bool alive = false;
    StoredImage image;
    PictureSource source;                      // a checked PNG (with a GPU)
    std::future<PreparedTexture> decoding;     // decoded in the background
    bool undrawable = false;                   // passed the check but did not decode
    int firstLevel = 0;                        // the texture's largest copy (0: the whole picture)
    bool smallerCopies = true;                 // the texture holds the copies smaller than that
    std::shared_ptr<SharedFrames> frames;      // the texture is shared with other frames
    int frame = 0;                             // this picture's place among them
};

// Pictures this large keep only the copies they are drawn at (the title logo).
// Smaller ones keep them all: a sprite that grows as it is drawn would
// otherwise be decoded again at every size.
constexpr long kLargePictureTexels = 1024 * 1024;
// Pictures the size of a screen (backgrounds, the menus' tiles) are mostly
// drawn at their size or larger, where no smaller copy is ever read: they get
// their smaller copies only when a drawing shrinks them.
constexpr long kScreenPictureTexels = 256 * 1024;
// A drawing at its size reads only the whole picture, however the sums round.
constexpr double kOneToOne = 1.0 + 1e-3;

long Texels(const Slot& slot) { return static_cast<long>(slot.image.width) * slot.image.height; }
bool IsScreenSized(int width, int height) {
    const long texels = static_cast<long>(width) * height;
    return texels >= kScreenPictureTexels && texels < kLargePictureTexels;
}
bool IsScreenPicture(const Slot& slot) { return IsScreenSized(slot.image.width, slot.image.height); }

// The largest copy (mipmap level) a drawing with that many texels per pixel
// samples: trilinear filtering reads the levels round log2 of it.
int LevelDrawn(const Slot& slot, double texelsPerPixel) {
    if (!slot.source.Known() || Texels(slot) < kLargePictureTexels) return 0;
    int level = 0;
    while (texelsPerPixel >= 2.0) {
        texelsPerPixel /= 2.0;
        ++level;
    }
    return level;
}

// Whether a drawing reads the copies smaller than its largest: any but a
// screen-sized picture's drawn at its size or larger (both axes known).
bool SmallerCopiesDrawn(const Slot& slot, double texelsPerPixel, double mostTexelsPerPixel) {
    if (!slot.source.Known() || !IsScreenPicture(slot)) return true;
    return texelsPerPixel <= 0 || std::max(texelsPerPixel, mostTexelsPerPixel) > kOneToOne;
}

// Handles are slot indices; slots are never reused, so a stale handle stays invalid.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots;
    return slots;
}

// A picture asked for before the game loads it: read, checked and decoded
// in the background while the library starts.
struct EarlyPicture {
    struct Size {
        int width = 0, height = 0;
    };
    std::shared_future<SharedBytes> reading;  // set by then: size
    std::shared_ptr<Size> size = std::make_shared<Size>();
    std::future<PreparedTexture> decoding;
};
std::map<std::string, std::shared_ptr<EarlyPicture>>& EarlyPictures() {
    static std::map<std::string, std::shared_ptr<EarlyPicture>> pictures;
    return pictures;
}

SDL_Surface* DecodeImage(const Bytes& bytes) {
    if (bytes.empty()) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return nullptr;
    return IMG_Load_RW(stream, 1);
}

// Any thread: the texels of a checked PNG of that size, ready to upload;
// nothing prepared when the pixels do not decode (or the file is gone).
PreparedTexture DecodePicture(const SharedBytes& bytes, int width, int height) {
    SDL_Surface* surface = bytes ? DecodeImage(*bytes) : nullptr;
    PreparedTexture prepared;
    // A screen-sized picture's smaller copies are made when it is drawn smaller.
    const bool smallerCopies = !IsScreenSized(width, height);
    if (surface && surface->w == width && surface->h == height)
        prepared = PrepareTexture(surface, false, smallerCopies);
    if (surface) SDL_FreeSurface(surface);
    return prepared;
}

PreparedTexture DecodePicture(const PictureSource& source, int width, int height) {
    if (source.bytes) return DecodePicture(source.bytes, width, height);
    std::optional<Bytes> bytes = ReadMediaFile(source.mediaPath);
    return DecodePicture(bytes ? std::make_shared<const Bytes>(std::move(*bytes)) : nullptr, width, height);
}

Slot* FindSlot(int image) {
    auto& slots = Slots();
    if (image < 0 || image >= static_cast<int>(slots.size()) || !slots[image].alive) return nullptr;
    return &slots[image];
}

void DecodeAndUpload(Slot& slot, int firstLevel, bool smallerCopies) {
    PreparedTexture prepared = slot.decoding.valid()
                                         ? slot.decoding.get()
                                         : DecodePicture(slot.source, slot.image.width, slot.image.height);
    slot.image.opaque = prepared.opaque;
    slot.firstLevel = firstLevel;
    slot.smallerCopies = smallerCopies;
    if (smallerCopies) AddSmallerCopies(prepared);
    slot.image.texture = UploadPreparedTexture(std::move(prepared), firstLevel, smallerCopies);
    if (slot.image.texture == 0) {
        std::fprintf(stderr, "a picture does not decode and is left out\n");
        slot.undrawable = true;
    }
}

bool NeedsPixels(const Slot& slot) { return slot.source.Known() && slot.image.texture == 0 && !slot.undrawable; }

int AddSlot(Slot slot) {
    Slots().push_back(std::move(slot));
    return static_cast<int>(Slots().size()) - 1;
}

// A picture read and decoded before the library started.
int AdoptEarlyPicture(EarlyPicture& early, const std::string& path) {
    if (!early.reading.get()) return -1;
    Slot slot;
    slot.alive = true;
    slot.image.width = early.size->width;
    slot.image.height = early.size->height;
    slot.source.mediaPath = path;
    slot.decoding = std::move(early.decoding);
    return AddSlot(std::move(slot));
}
}  // namespace

namespace {
// Each frame goes back to a texture of its own, made when it is next drawn.
void StopSharing(SharedFrames& frames) {
    DeleteTexture(frames.texture);
    frames.texture = 0;
    for (int image : frames.images)
        if (Slot* slot = FindSlot(image)) {
            slot->image.texture = 0;
            slot->frames.reset();
        }
}
}  // namespace

const StoredImage* FindImage(int image) {
    const Slot* slot = FindSlot(image);
    return slot ? &slot->image : nullptr;
}

const StoredImage* FindImageForDrawing(int image, double texelsPerPixel, double mostTexelsPerPixel) {
    Slot* slot = FindSlot(image);
    if (!slot) return nullptr;
    const int level = LevelDrawn(*slot, texelsPerPixel);
    const bool smallerCopies = SmallerCopiesDrawn(*slot, texelsPerPixel, mostTexelsPerPixel);
    if (slot->frames && (level > 0 || smallerCopies)) StopSharing(*slot->frames);
    if (slot->frames) {
        SharedFrames& frames = *slot->frames;
        if (frames.shown != slot->frame) {
            ReplaceTexels(frames.texture, frames.left, frames.top, frames.width, frames.height,
                          frames.parts[static_cast<std::size_t>(slot->frame)].data());
            frames.shown = slot->frame;
        }
        return &slot->image;
    }
    // Drawn larger than its texture holds (a larger window), or smaller than
    // its largest copy: made again with what that needs.
    if (slot->image.texture != 0 && (level < slot->firstLevel || (smallerCopies && !slot->smallerCopies))) {
        DeleteTexture(slot->image.texture);
        slot->image.texture = 0;
    }
    if (NeedsPixels(*slot)) DecodeAndUpload(*slot, level, smallerCopies);
    return slot->undrawable ? nullptr : &slot->image;
}

void ReadPicturesEarly() {
    // Asked for once: the next start's first page says its own.
    const std::vector<std::string> paths = std::move(Config().firstPictures);
    Config().firstPictures.clear();
    for (const std::string& path : paths) {
        if (EarlyPictures().count(path)) continue;
        auto early = std::make_shared<EarlyPicture>();
        const std::shared_ptr<EarlyPicture::Size> size = early->size;
        // Reading and checking first; the decoding waits for them.
        early->reading = std::async(std::launch::async, [path, size]() -> SharedBytes {
                             auto bytes = ReadMediaFile(path);
                             if (!bytes || !HasPngSignature(*bytes) ||
                                 !CheckPngChunks(*bytes, &size->width, &size->height))
                                 return nullptr;
                             return std::make_shared<const Bytes>(std::move(*bytes));
                         }).share();
        early->decoding = std::async(std::launch::async, [reading = early->reading, size] {
            const SharedBytes bytes = reading.get();
            return bytes ? DecodePicture(bytes, size->width, size->height) : PreparedTexture{};
        });
        EarlyPictures()[path] = std::move(early);
    }
}

void SetFirstPictures(std::vector<std::string> paths) { Config().firstPictures = std::move(paths); }

namespace {
// The game's own pictures (mediaPath) are checked by their chunks (their
// pixels are found out when decoded) and read again when decoded; pictures
// from outside its media wholly, pixels inflated, and kept.
int StoreImage(std::optional<Bytes> bytes, const std::string& mediaPath) {
    const bool wholeCheck = mediaPath.empty();
    if (!bytes) return -1;
    Slot slot;
    slot.alive = true;
    if (HasPngSignature(*bytes)) {
        const bool sound = wholeCheck ? CheckPng(*bytes, &slot.image.width, &slot.image.height)
                                      : CheckPngChunks(*bytes, &slot.image.width, &slot.image.height);
        if (!sound) return -1;
        if (HasGpu() && wholeCheck) slot.source.bytes = std::make_shared<const Bytes>(std::move(*bytes));
        if (HasGpu() && !wholeCheck) slot.source.mediaPath = mediaPath;
    } else {
        SDL_Surface* surface = DecodeImage(*bytes);
        if (!surface) return -1;
        slot.image.width = surface->w;
        slot.image.height = surface->h;
        const bool uploaded =
            !HasGpu() || (slot.image.texture = UploadTexture(surface, false, &slot.image.opaque, true)) != 0;
        SDL_FreeSurface(surface);
        if (!uploaded) return -1;
    }
    return AddSlot(std::move(slot));
}
}  // namespace

int LoadImageFile(const std::string& path, int flag) {
    if (IsCallLogging()) LogCall("LoadImageFile", {static_cast<double>(flag)}, path);
    const auto early = EarlyPictures().find(path);
    if (early != EarlyPictures().end()) {
        const std::shared_ptr<EarlyPicture> picture = early->second;
        EarlyPictures().erase(early);
        if (HasGpu()) return AdoptEarlyPicture(*picture, path);
    }
    return StoreImage(ReadMediaFile(path), path);
}

int LoadImageFromDisk(const std::string& path, std::size_t maxBytes) {
    if (IsCallLogging()) LogCall("LoadImageFromDisk", {}, path);
    return StoreImage(ReadDiskFile(path, maxBytes), "");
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
        slot.image.texture = UploadTexture(surface, false, &slot.image.opaque, true);
        SDL_FreeSurface(surface);
        if (slot.image.texture == 0) return -1;
    }
    return AddSlot(std::move(slot));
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

// Made ready to be drawn at its own size.
int PrepareImage(int image) { return FindImageForDrawing(image, 1.0, 1.0) ? 0 : -1; }

int DecodeImageAhead(int image) {
    Slot* slot = FindSlot(image);
    if (!slot) return -1;
    if (NeedsPixels(*slot) && !slot->decoding.valid())
        slot->decoding = std::async(std::launch::async, [source = slot->source, width = slot->image.width,
                                                         height = slot->image.height] {
            return DecodePicture(source, width, height);
        });
    return 0;
}

int ReleaseImagePixels(int image) {
    Slot* slot = FindSlot(image);
    if (!slot) return -1;
    if (slot->frames) StopSharing(*slot->frames);
    // Only a picture that can be decoded again lets its texture go.
    if (!slot->source.Known()) return 0;
    if (slot->decoding.valid()) slot->decoding.get();
    DeleteTexture(slot->image.texture);
    slot->image.texture = 0;
    return 0;
}

int DeleteImage(int image, int flag) {
    if (IsCallLogging()) LogCall("DeleteImage", {static_cast<double>(image), static_cast<double>(flag)});
    if (!FindImage(image)) return -1;
    if (Slots()[image].frames) StopSharing(*Slots()[image].frames);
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
    for (Slot& slot : Slots())
        if (slot.frames) StopSharing(*slot.frames);
    for (Slot& slot : Slots()) DeleteTexture(slot.image.texture);
    Slots().clear();
    EarlyPictures().clear();
}

namespace {
// A frame's rectangle where it differs from the first, and its texels there.
struct FramePart {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive; right < left: none
    std::vector<std::uint8_t> texels;
};

FramePart DifferenceFrom(const std::vector<std::uint8_t>& first, const std::vector<std::uint8_t>& frame, int width,
                         int height) {
    FramePart part;
    part.left = width, part.top = height;
    const std::uint32_t* a = reinterpret_cast<const std::uint32_t*>(first.data());
    const std::uint32_t* b = reinterpret_cast<const std::uint32_t*>(frame.data());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (a[static_cast<std::size_t>(y) * width + x] != b[static_cast<std::size_t>(y) * width + x]) {
                part.left = std::min(part.left, x), part.right = std::max(part.right, x);
                part.top = std::min(part.top, y), part.bottom = std::max(part.bottom, y);
            }
    if (part.right < part.left) return part;
    const int w = part.right - part.left + 1;
    part.texels.resize(static_cast<std::size_t>(w) * (part.bottom - part.top + 1) * 4);
    for (int y = part.top; y <= part.bottom; ++y)
        std::copy_n(frame.data() + (static_cast<std::size_t>(y) * width + part.left) * 4, static_cast<std::size_t>(w) * 4,
                    part.texels.data() + static_cast<std::size_t>(y - part.top) * w * 4);
    return part;
}
}  // namespace

int ShareImageFrames(const std::vector<int>& images) {
    if (images.size() < 2) return -1;
    std::vector<Slot*> slots;
    for (int image : images) {
        Slot* slot = FindSlot(image);
        if (!slot || !slot->source.Known() || slot->undrawable) return -1;
        slots.push_back(slot);
    }
    const int width = slots[0]->image.width, height = slots[0]->image.height;
    for (Slot* slot : slots)
        if (slot->image.width != width || slot->image.height != height) return -1;
    if (slots[0]->frames && slots[0]->frames->texture != 0 && slots[0]->frames->images == images) return 0;
    for (int image : images) ReleaseImagePixels(image);

    // One frame decoded at a time, the next meanwhile; each kept only where
    // it differs from the first.
    const auto decode = [&](std::size_t n) {
        return std::async(std::launch::async, [source = slots[n]->source, width, height] {
            return DecodePicture(source, width, height);
        });
    };
    std::future<PreparedTexture> next = decode(0);
    PreparedTexture first;
    std::vector<FramePart> parts(images.size());
    bool opaque = true;
    for (std::size_t n = 0; n < images.size(); ++n) {
        PreparedTexture frame = next.get();
        if (n + 1 < images.size()) next = decode(n + 1);
        if (frame.levels.empty() || frame.oneColour) {
            if (next.valid()) next.wait();
            return -1;
        }
        opaque = opaque && frame.opaque;
        if (n == 0)
            first = std::move(frame);
        else
            parts[n] = DifferenceFrom(first.levels[0], frame.levels[0], width, height);
    }
    auto shared = std::make_shared<SharedFrames>();
    int left = width, top = height, right = 0, bottom = 0;
    for (const FramePart& part : parts)
        if (part.right >= part.left) {
            left = std::min(left, part.left), right = std::max(right, part.right);
            top = std::min(top, part.top), bottom = std::max(bottom, part.bottom);
        }
    if (left > right) left = right = top = bottom = 0;  // all alike: one texel stands for the part
    shared->left = left, shared->top = top;
    shared->width = right - left + 1, shared->height = bottom - top + 1;
    // Each frame's texels in the part: the first's, with the frame's own differences over them.
    for (std::size_t n = 0; n < images.size(); ++n) {
        std::vector<std::uint8_t> texels(static_cast<std::size_t>(shared->width) * shared->height * 4);
        for (int y = 0; y < shared->height; ++y)
            std::copy_n(first.levels[0].data() + (static_cast<std::size_t>(top + y) * width + left) * 4,
                        static_cast<std::size_t>(shared->width) * 4,
                        texels.data() + static_cast<std::size_t>(y) * shared->width * 4);
        const FramePart& part = parts[n];
        const int partWidth = part.right - part.left + 1;
        for (int y = part.top; part.right >= part.left && y <= part.bottom; ++y)
            std::copy_n(part.texels.data() + static_cast<std::size_t>(y - part.top) * partWidth * 4,
                        static_cast<std::size_t>(partWidth) * 4,
                        texels.data() + (static_cast<std::size_t>(y - top) * shared->width + (part.left - left)) * 4);
        shared->parts.push_back(std::move(texels));
    }
    first.levels.resize(1);
    shared->texture = UploadPreparedTexture(std::move(first), 0, false);
    if (shared->texture == 0) return -1;
    shared->images = images;
    for (std::size_t n = 0; n < slots.size(); ++n) {
        slots[n]->frames = shared;
        slots[n]->frame = static_cast<int>(n);
        slots[n]->image.texture = shared->texture;
        slots[n]->image.opaque = opaque;
        slots[n]->firstLevel = 0;
        slots[n]->smallerCopies = false;
    }
    return 0;
}
