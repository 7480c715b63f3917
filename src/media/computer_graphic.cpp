/*
 * Loads the game's pictures and its sushi model, draws pictures centred on a point, and keeps
 * track of copies made of the model. Init fills the slots, and drawing by slot goes through the
 * handles stored there. Copies are listed in modelCopies when made, so that Release can delete
 * those not yet given back.
 */
#include "media/computer_graphic.h"

#include <algorithm>
#include <string>

#include "platform/render/graphics.h"
#include "platform/model/model.h"
#include "platform/text/catalogue.h"

namespace {
// Indexed by image slot, so a file's place here must match its slot number; the loading order is
// set separately.
const char* const kImageFiles[kImageSlotCount] = {
    "sushitile_distort 5.png", "squid.png",      "octopus.png",    "tuna.png",       "salmon2.png",
    "Blank.png",               "Blank2.png",     "Count3.png",     "Count2.png",     "Count1.png",
    "Count0.png",              "soysause.png",   "sabi.png",       "gari.png",       "ikura.png",
    "blackhole.png",           "ikura_dama.png", "titleZZZZZ.png", "sir.png",        "soysause_A.png",
    "soysause_B.png",          "soysause_C.png", "soysause_D.png", "sabi_A.png",     "sabi_B2.png",
    "sabi_C.png",              "sabi_D.png",     "gari_A.png",     "gari_B.png",     "gari_C.png",
    "gari_D.png",              "ikura_A.png",    "ikura_B.png",    "ikura_C.png",    "ikura_D.png",
};

// The order in which the slots are loaded: each item's resting picture
// follows the appearance frames of the item before it.
constexpr int kLoadOrder[kImageSlotCount] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 19,
                                             20, 21, 22, 12, 23, 24, 25, 26, 13, 27, 28, 29, 30,
                                             14, 31, 32, 33, 34, 15, 16, 18, 17};

// The title logo has words on its ribbon: other languages than Japanese get
// the English picture.
std::string ImageFile(int slot, Language language) {
    if (slot == TitleLogoImage && language != Language::Japanese) return "Data/Graphic/titleZZZZZ-en.png";
    return std::string("Data/Graphic/") + kImageFiles[slot];
}
std::string ImageFile(int slot) { return ImageFile(slot, CurrentLanguage()); }
}  // namespace

// Gives file paths for any language without loading anything or touching the slots.
std::vector<std::string> CComputerGraphic::TitlePagePictures(Language language) {
    return {ImageFile(MenuBackgroundImage, language), ImageFile(TitleLogoImage, language)};
}

int CComputerGraphic::Init() {
    if (modelCopies.capacity() < 256) modelCopies.reserve(256);
    // -1 marks a slot without a picture, which the drawing methods pass over.
    for (int& image : images) image = -1;
    for (int slot : kLoadOrder) images[slot] = LoadImageFile(ImageFile(slot), 0);
    models[0] = LoadModelFile("Data/Model/sushi5.mqo");
    return 0;
}

void CComputerGraphic::LetMenuPicturesGo() {
    // The slot keeps its handle, so the logo can still be replaced or deleted later.
    ReleaseImagePixels(images[TitleLogoImage]);
}

// The logo is the only picture that differs by language, so only its slot is reloaded. Returns -1
// if the new one fails to load, and the slot then draws nothing.
int CComputerGraphic::UseLanguagePictures() {
    DeleteImage(images[TitleLogoImage], 0);
    images[TitleLogoImage] = LoadImageFile(ImageFile(TitleLogoImage), 0);
    return images[TitleLogoImage] == -1 ? -1 : 0;
}

// Stops with -1 at the first delete that fails; the list of copies is emptied only after all of
// them are deleted.
int CComputerGraphic::Release() {
    for (int image : images)
        if (DeleteImage(image, 0) == -1) return -1;
    if (DeleteModel(models[0]) == -1) return -1;
    for (const ModelCopy& copy : modelCopies)
        if (DeleteModel(copy.handle) == -1) return -1;
    modelCopies.clear();
    return 0;
}

int CComputerGraphic::DrawImageCentred(int slot, int x, int y, double scale) const {
    // Slot -1 is a request to draw nothing and succeeds; other numbers outside the table are
    // errors.
    if (slot == -1) return 0;
    if (slot < 0 || slot >= kImageSlotCount) return -1;
    return DrawPictureCentred(images[slot], x, y, scale);
}

int CComputerGraphic::DrawPictureCentred(int image, int x, int y, double scale) const {
    if (image == -1) return 0;
    int width = 0, height = 0;
    if (GetImageSize(image, &width, &height) == -1) return -1;
    // The halving is in whole pixels before scaling: a width of 101 at scale 2 gives 50 * 2 = 100
    // to each side, so x = 320 spans 220 to 420.
    const double halfWidth = (width / 2) * scale;
    const double halfHeight = (height / 2) * scale;
    return DrawImageStretched(static_cast<int>(x - halfWidth), static_cast<int>(y - halfHeight),
                              static_cast<int>(x + halfWidth), static_cast<int>(y + halfHeight), image, 1);
}

int CComputerGraphic::DuplicateModelSlot(int modelSlot) {
    if (modelCopies.size() >= kMaxModelCopies) return -1;
    // Slot 0 is the only model Init loads.
    if (modelSlot != 0) return -1;
    const int handle = DuplicateModel(models[modelSlot]);
    if (handle == -1) return -1;
    modelCopies.push_back({handle, 1});
    return handle;
}

// Accepts only handles found in the list, so the model in slot 0 cannot be deleted this way, nor a
// copy twice.
int CComputerGraphic::ReleaseModelCopy(int handle) {
    const auto copy = std::find_if(modelCopies.begin(), modelCopies.end(),
                                   [handle](const ModelCopy& held) { return held.handle == handle; });
    if (copy == modelCopies.end()) return -1;
    // The entry goes first, so Release will not try this handle again, whatever DeleteModel
    // returns.
    modelCopies.erase(copy);
    return DeleteModel(handle);
}
