// Drawing a racer: its model where it stands now, and its seat label.
#include <string>

#include "media/font.h"
#include "platform/render/graphics.h"
#include "platform/model/model.h"
#include "racer/car.h"

namespace {
struct Rgb {
    int r, g, b;
};
constexpr Rgb kSeatLabelColours[kSeatCount] = {{255, 0, 0}, {0, 0, 255}, {173, 140, 56}, {0, 255, 0}};
// The label sits above and a little left of the racer's centre.
constexpr double kLabelLeft = 5.0;
constexpr double kLabelUp = 40.0;
}  // namespace

void Car::Draw() const {
    // Placed for the eye only: collision keeps the placement of this frame's motion step.
    SetModelMatrix(modelHandle, MatrixMultiplyD(MatrixRotateYD(heading), MatrixTranslateD(position)));
    DrawModel(modelHandle);

    if (seat < 0 || seat >= kSeatCount) return;
    const CFont* fonts = font ? font : CFont::GetInstance();
    if (!fonts) return;
    const Rgb& colour = kSeatLabelColours[seat];
    fonts->DrawWorldText({position.x - kLabelLeft, position.y, position.z + kLabelUp},
                         PackColor(colour.r, colour.g, colour.b), std::to_string(seat + 1) + "P");
}
