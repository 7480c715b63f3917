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
constexpr Rgb kLabelRim = {24, 24, 24};
constexpr double kRimOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
}  // namespace

void Car::Draw() const {
    DrawModelOnly();
    DrawSeatLabel();
}

void Car::DrawModelOnly() const {
    // Placed for the eye only: collision keeps the placement of this frame's motion step.
    SetModelMatrix(modelHandle, MatrixMultiplyD(MatrixRotateYD(state.heading), MatrixTranslateD(state.position)));
    DrawModel(modelHandle);
}

void Car::DrawSeatLabel() const {
    if (seat < 0 || seat >= kSeatCount) return;
    const CFont* fonts = font ? font : CFont::GetInstance();
    if (!fonts) return;
    const VectorD at{state.position.x - kLabelLeft, state.position.y, state.position.z + kLabelUp};
    const std::string text = std::to_string(seat + 1) + "P";
    // A dark rim one pixel wide keeps every colour readable on grey track,
    // light rice and the wooden table alike.
    const int rim = PackColor(kLabelRim.r, kLabelRim.g, kLabelRim.b);
    for (const auto& [dx, dz] : kRimOffsets) fonts->DrawWorldText({at.x + dx, at.y, at.z + dz}, rim, text);
    const Rgb& colour = kSeatLabelColours[seat];
    fonts->DrawWorldText(at, PackColor(colour.r, colour.g, colour.b), text);
}
