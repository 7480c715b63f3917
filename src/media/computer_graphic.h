#pragma once
#include <string>
#include <vector>

#include "platform/singleton_template.h"
#include "platform/text/catalogue.h"

// Image slots of the game's fixed pictures.
enum ImageSlot {
    MenuBackgroundImage = 0,
    SquidImage = 1,
    OctopusImage = 2,
    TunaImage = 3,
    SalmonImage = 4,
    FlashImage = 5,
    LeaveFadeImage = 6,
    Count3Image = 7,
    Count2Image = 8,
    Count1Image = 9,
    Count0Image = 10,
    SoySauceImage = 11,
    WasabiImage = 12,
    GariImage = 13,
    IkuraImage = 14,
    SlickImage = 15,
    RoeBallImage = 16,
    TitleLogoImage = 17,
    UnusedImage = 18,
    SoySauceAppearImage = 19,  // four frames 19..22
    WasabiAppearImage = 23,    // 23..26
    GariAppearImage = 27,      // 27..30
    IkuraAppearImage = 31,     // 31..34
    kImageSlotCount = 35,
};

constexpr int kMaxModelCopies = 65535;

struct ModelCopy {
    int handle;
    int flag;
};

class CComputerGraphic : public SingletonTemplate<CComputerGraphic> {
public:
    int Init() override;
    int Release();
    // The pictures the title page draws in that language (read before the
    // window opens, so the first frame waits for none of them).
    static std::vector<std::string> TitlePagePictures(Language language);
    // A race is starting: the pictures only the title page draws let their
    // textures go until it comes again.
    void LetMenuPicturesGo();
    // Loads the pictures with words again in the language now in use.
    int UseLanguagePictures();
    // Draws an image slot centred on a screen point, scaled; slot -1 draws nothing.
    int DrawImageCentred(int slot, int x, int y, double scale) const;
    // The same for an image handle; -1 draws nothing.
    int DrawPictureCentred(int image, int x, int y, double scale) const;
    // A private copy of the model of a slot, held until ReleaseModelCopy or
    // shutdown. -1 on failure.
    int DuplicateModelSlot(int modelSlot);
    // Deletes a copy made by DuplicateModelSlot; -1 for any other handle.
    int ReleaseModelCopy(int handle);

    int images[kImageSlotCount] = {};
    int models[1] = {-1};
    std::vector<ModelCopy> modelCopies;
};
