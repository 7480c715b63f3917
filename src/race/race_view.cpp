// The race screen: the course, the players' panels, items, slicks, roe balls,
// racers, and the full-screen flash, countdown and fades.
#include <algorithm>
#include <string>

#include "media/computer_graphic.h"
#include "media/font.h"
#include "platform/render/graphics.h"
#include "platform/text/text.h"
#include "race/course.h"
#include "race/item.h"
#include "platform/text/catalogue.h"

namespace {
struct Rgb {
    int r, g, b;
};
constexpr Rgb kPanelColours[kSeatCount] = {{239, 117, 188}, {167, 107, 223}, {234, 194, 71}, {152, 220, 136}};
// Seats 0 and 1 on the left edge, 2 and 3 on the right.
constexpr int kPanelX[kSeatCount] = {0, 0, 880, 880};
constexpr int kPanelY[kSeatCount] = {0, 300, 0, 300};
constexpr int kPanelWidth = 81;
constexpr int kPanelHeight = 301;

constexpr int kScreenWidth = 960;
constexpr int kScreenHeight = 600;
// Without a background picture the course between the panels is plain dark ground.
constexpr Rgb kBareGround = {24, 28, 24};
constexpr int kFieldLeft = 80;
constexpr int kFieldRight = 880;

constexpr float kSlickSize = 40.0f;
constexpr float kRoeBallSize = 32.0f;
constexpr double kFlashFrames = 5.0;
constexpr int kCountdownOpacity = 150;
constexpr int kCountdownBeatFrames = 30;
constexpr int kCountdownPictures = 4;
constexpr double kLeaveFadeFrames = 120.0;
constexpr double kResultFadeFrames = 200.0;

// "ラスト!!" blinks a quarter second on, a quarter off, for two seconds.
constexpr int kLastLapBlinkMs = 2000;
constexpr int kLastLapBlinkPeriod = 500;
constexpr int kLastLapBlinkOn = 250;

int Image(const CComputerGraphic* graphic, int slot) {
    return graphic && slot >= 0 && slot < kImageSlotCount ? graphic->images[slot] : -1;
}

int FontHandle(const CFont* font, int slot) { return font ? font->fontHandles[slot] : -1; }

// Grows from clear to opaque as the square of the time.
int FadeOpacity(int counter, double length) {
    return static_cast<int>(static_cast<double>(counter) * counter * 255.0 / (length * length));
}

void DrawFullScreen(int image, int opacity) {
    SetBlendMode(1, opacity);
    DrawImageStretched(0, 0, kScreenWidth, kScreenHeight, image, 1);
    SetBlendMode(0, 0);
}

// Centred in the part of the panel that is on the screen, so no text touches
// the window's edge (the widest, "完走!!", leaves two pixels each side).
void DrawPanelText(int panelX, int y, const std::string& text, int font) {
    const int left = std::max(panelX, 0), right = std::min(panelX + kPanelWidth, kScreenWidth);
    const int width = MeasureTextWidthWithFont(text, static_cast<int>(text.size()), font);
    const int x = left + std::max(0, (right - left - width) / 2);
    DrawTextWithFont(x, y, text, PackColor(0, 0, 0), font, 0, 0);
}

bool ShowsLastLap(int lapMs) {
    if (lapMs >= kLastLapBlinkMs) return true;
    const int phase = lapMs % kLastLapBlinkPeriod;
    return phase >= 1 && phase <= kLastLapBlinkOn;
}
}  // namespace

void CCourse::DrawRace() const {
    const bool hasCourse = HasCourse(race.courseIndex);
    const CourseData* course = hasCourse ? &courses[static_cast<std::size_t>(race.courseIndex)] : nullptr;
    if (course && race.backgroundFrame >= 0 && static_cast<std::uint32_t>(race.backgroundFrame) < course->backgroundCount) {
        DrawImageFacingCamera({0.0, 0.0, 0.0}, course->backgrounds[race.backgroundFrame], 1);
    } else {
        DrawRectangle(kFieldLeft, 0, kFieldRight, kScreenHeight,
                      PackColor(kBareGround.r, kBareGround.g, kBareGround.b), 1);
    }

    for (int seat = 0; seat < kSeatCount; ++seat) DrawPlayerPanel(seat, kPanelX[seat], kPanelY[seat]);
    if (item) item->Draw();
    for (const Blackhole& slick : race.blackholes)
        DrawBillboard(ToFloat(slick.position), 0.5f, 0.5f, kSlickSize, 0.0f, Image(graphic, SlickImage), 1, 0);
    for (const IkuraBall& ball : race.ikuraBalls)
        DrawBillboard(ToFloat(ball.position), 0.5f, 0.5f, kRoeBallSize, 0.0f, Image(graphic, RoeBallImage), 1, 0);
    for (const auto& car : cars)
        if (car) car->DrawModelOnly();
    for (RaceListener* listener : listeners) listener->DrawOverRacers(*this);
    // The seat labels over everything on the course, the ghost included.
    for (const auto& car : cars)
        if (car) car->DrawSeatLabel();

    if (race.finishFlashFrames > 0) {
        const double f = race.finishFlashFrames;
        DrawFullScreen(Image(graphic, FlashImage), static_cast<int>((1.0 - f * f / (kFlashFrames * kFlashFrames)) * 255.0));
    }

    switch (race.phase) {
        case RacePhase::Countdown: {
            if (LeaveUnderWay()) {
                DrawFullScreen(Image(graphic, LeaveFadeImage), FadeOpacity(race.endCounter, kLeaveFadeFrames));
                break;
            }
            const int picture = race.countdownFrames / kCountdownBeatFrames;
            if (picture < 0 || picture >= kCountdownPictures) break;
            SetBlendMode(1, kCountdownOpacity);
            DrawImageStretched(400, 200, 600, 400, Image(graphic, Count3Image + picture), 1);
            SetBlendMode(0, 0);
            break;
        }
        case RacePhase::Racing:
        case RacePhase::Left:
            if (LeaveUnderWay())
                DrawFullScreen(Image(graphic, LeaveFadeImage), FadeOpacity(race.endCounter, kLeaveFadeFrames));
            break;
        case RacePhase::Finished:
        case RacePhase::Results:
            DrawFullScreen(Image(graphic, FlashImage), FadeOpacity(race.endCounter, kResultFadeFrames));
            break;
    }
}

int CCourse::DrawPlayerPanel(int seat, int x, int y) const {
    if (seat < 0 || seat >= kSeatCount) return 0;
    const Rgb& colour = kPanelColours[seat];
    DrawRectangle(x, y, x + kPanelWidth, y + kPanelHeight, PackColor(colour.r, colour.g, colour.b), 1);

    const int panelFont = FontHandle(font, MenuFont);
    DrawPanelText(x, y + 105, Tr("すし{1}", {std::to_string(seat + 1)}), panelFont);
    if (race.lap[seat] <= race.lapCount) {
        DrawPanelText(x, y + 145, std::to_string(race.lap[seat]) + " / " + std::to_string(race.lapCount), panelFont);
        DrawPanelText(x, y + 175, Tr("周目"), panelFont);
    } else {
        DrawPanelText(x, y + 175, Tr("完走!!"), panelFont);
    }

    if (race.lap[seat] == race.lapCount) {
        // Time already spent on the last lap: since the start signal, or since the lap before ended.
        int lapMs = race.raceTime;
        const std::size_t previousLap = race.lapCount - 2;
        if (race.lapCount > 1 && previousLap < race.lapTimes[seat].size()) lapMs = race.raceTime - race.lapTimes[seat][previousLap];
        if (ShowsLastLap(lapMs))
            DrawPanelText(x, y + 205, Tr("ラスト!!"), FontHandle(font, PanelSmallFont));
    }
    return 0;
}
