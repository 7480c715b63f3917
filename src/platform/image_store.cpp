// Images: decoded with SDL_image from the bytes of the media file layer (so
// archives work), uploaded to the GPU once, kept until deleted.
#include "platform/image_store.h"

#include <SDL.h>
#include <SDL_image.h>

#include <vector>

#include "platform/call_log.h"
#include "platform/files.h"
#include "platform/gl_texture.h"
#include "platform/graphics.h"
#include "platform/subsystems.h"

namespace {
struct Slot {
    bool alive = false;
    StoredImage image;
};

// Handles are slot indices; slots are never reused, so a stale handle stays invalid.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots;
    return slots;
}

// The stream only borrows the bytes, so they must outlive the decoding. The 1 makes IMG_Load_RW
// close the stream, even when decoding fails.
SDL_Surface* DecodeImage(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return nullptr;
    return IMG_Load_RW(stream, 1);
}
}  // namespace

// The pointer goes into the slot vector: a later LoadImageFile may move the slots, so don't keep
// it across loads.
const StoredImage* FindImage(int image) {
    auto& slots = Slots();
    if (image < 0 || image >= static_cast<int>(slots.size()) || !slots[image].alive) return nullptr;
    return &slots[image].image;
}

// There is no lookup by path: loading one file twice gives two handles and two textures.
int LoadImageFile(const std::string& path, int flag) {
    if (IsCallLogging()) LogCall("LoadImageFile", {static_cast<double>(flag)}, path);
    const auto bytes = ReadMediaFile(path);
    if (!bytes) return -1;
    SDL_Surface* surface = DecodeImage(*bytes);
    if (!surface) return -1;
    Slot slot;
    slot.alive = true;
    slot.image.width = surface->w;
    slot.image.height = surface->h;
    // Without a GPU the image still gets a handle and its size, so GetImageSize works headless.
    if (HasGpu()) {
        slot.image.texture = UploadTexture(surface, false, &slot.image.opaque);
        // A failed upload returns before a slot is added, so no handle is used up.
        if (slot.image.texture == 0) {
            SDL_FreeSurface(surface);
            return -1;
        }
    }
    SDL_FreeSurface(surface);
    Slots().push_back(slot);
    return static_cast<int>(Slots().size()) - 1;
}

int DeleteImage(int image, int flag) {
    if (IsCallLogging()) LogCall("DeleteImage", {static_cast<double>(image), static_cast<double>(flag)});
    if (!FindImage(image)) return -1;
    Slot& slot = Slots()[image];
    DeleteTexture(slot.image.texture);
    // Resetting clears alive but keeps the slot, so other handles keep their index and a second
    // delete returns -1.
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
    // Dead slots hold texture 0, which DeleteTexture ignores.
    for (Slot& slot : Slots()) DeleteTexture(slot.image.texture);
    Slots().clear();
}
