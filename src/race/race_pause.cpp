#include "race/race_pause.h"

#include <algorithm>
#include <string>

#include "input/input.h"
#include "media/font.h"
#include "media/music.h"
#include "platform/render/graphics.h"
#include "platform/text/text.h"
#include "race/course.h"
#include "platform/text/catalogue.h"

namespace {
constexpr int kScreenWidth = 960;
constexpr int kScreenHeight = 600;
constexpr int kDimOpacity = 150;
constexpr int kChoiceCount = 2;
constexpr int kTitleHeight = 60;  // the title font's 30 pixels and a gap
constexpr int kLineHeight = 30;
constexpr int kChoiceSpacing = 50;
// The countdown's plate is drawn at 400..600 x 200..400; the panel covers it.
constexpr int kPanelWidth = 420;
constexpr int kPanelMinHeight = 240;
constexpr int kPanelPadding = 30;
const char* const kChoiceTexts[kChoiceCount] = {"つづける", "レースをやめる"};

void PlayEffect(CMusic* music, int slot) {
    if (music) music->PlayEffect(slot);
}

int FontHandle(const CFont* font, int slot) { return font ? font->fontHandles[slot] : -1; }

void DrawCentred(const std::string& text, int y, int font, int colour) {
    const int width = MeasureTextWidthWithFont(text, static_cast<int>(text.size()), font);
    DrawTextWithFont(kScreenWidth / 2 - width / 2, y, text, colour, font, 0, 0);
}
}  // namespace

void RacePause::Reset(CCourse& course, CMusic* music) {
    if (paused_) End(course, music);
    cursor_ = GoOn;
    missingPads_ = 0;
    padLost_ = false;
    padsChecked_ = false;
}

bool RacePause::Update(const CInput& input, CCourse& course, CMusic* music) {
    // Only a race under way pauses: not its last fade, not once the players leave.
    const bool pausable = (course.race.phase == RacePhase::Countdown || course.race.phase == RacePhase::Racing) && !course.LeaveUnderWay() &&
                          !course.playersChoseToLeave;
    WatchRacersPads(input, course, pausable);
    if (!paused_) {
        if (pausable && (input.PausePressed() || padLost_)) Begin(course, music);
        return paused_;
    }

    // Start resumes once every lost pad is back; the menu resumes in any
    // case, and so does going back (BackSpace, a pad's east button), as
    // "つづける" does.
    if (input.PausePressed() && missingPads_ == 0) {
        End(course, music);
        return false;
    }
    if (input.MenuHoldFrames(Brake) == 1) {
        PlayEffect(music, MenuCancelSound);
        missingPads_ = 0;
        End(course, music);
        return false;
    }
    if (input.MenuHoldFrames(Up) == 1 || input.MenuHoldFrames(Down) == 1) {
        cursor_ = (cursor_ + 1) % kChoiceCount;
        PlayEffect(music, MenuMoveSound);
    }
    if (input.MenuHoldFrames(Accelerate) == 1) {
        PlayEffect(music, MenuConfirmSound);
        // Leaving fades out exactly as a held Delete does.
        if (cursor_ == LeaveRace) course.playersChoseToLeave = true;
        missingPads_ = 0;
        End(course, music);
        return false;
    }
    return true;
}

bool RacePause::RacesOnPad(const CInput& input, const CCourse& course, int seat) const {
    return input.GetDevice(seat) == Pad && course.cars[seat] && !course.IsComputerSeat(seat);
}

// A pad that a racer's player plays on and that goes missing mid-race, or is
// missing already when the race begins: nobody would drive that racer.
void RacePause::WatchRacersPads(const CInput& input, const CCourse& course, bool pausable) {
    padLost_ = false;
    const bool firstLook = pausable && !padsChecked_;
    if (pausable) padsChecked_ = true;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const int pad = seat + 1;
        const unsigned bit = 1u << seat;
        const bool connected = input.IsPadConnected(pad);
        if (connected) missingPads_ &= ~bit;
        const bool lost = firstLook ? !connected : input.PadJustDisconnected(pad);
        if (!pausable || !lost || !RacesOnPad(input, course, seat)) continue;
        missingPads_ |= bit;
        padLost_ = true;
    }
}

void RacePause::Begin(CCourse& course, CMusic* music) {
    paused_ = true;
    cursor_ = GoOn;
    course.raceClock.Pause();
    if (music) music->SoftenMusic(true);
}

void RacePause::End(CCourse& course, CMusic* music) {
    paused_ = false;
    course.raceClock.Resume();
    if (music) music->SoftenMusic(false);
}

// The overlay stands on a dark panel of its own, readable over any course,
// and large enough to cover the countdown's plate whenever the countdown is
// paused, so no choice is ever written over its digit.
void RacePause::Draw(const CFont* font) const {
    if (!paused_) return;
    SetBlendMode(1, kDimOpacity);
    DrawRectangle(0, 0, kScreenWidth, kScreenHeight, PackColor(0, 0, 0), 1);
    SetBlendMode(0, 0);

    int missing = 0;
    for (int seat = 0; seat < kSeatCount; ++seat) missing += (missingPads_ >> seat) & 1u;
    const int content = kTitleHeight + kLineHeight * missing + kChoiceSpacing * kChoiceCount;
    const int height = std::max(kPanelMinHeight, content + 2 * kPanelPadding);
    const int top = kScreenHeight / 2 - height / 2;
    const int left = kScreenWidth / 2 - kPanelWidth / 2;
    DrawRectangle(left, top, left + kPanelWidth, top + height, PackColor(17, 21, 48), 1);
    DrawRectangle(left, top, left + kPanelWidth, top + height, PackColor(201, 162, 74), 0);

    int y = top + (height - content) / 2;
    DrawCentred(Tr("ポーズ"), y, FontHandle(font, TitleFont), PackColor(255, 128, 255));
    y += kTitleHeight;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!(missingPads_ & (1u << seat))) continue;
        DrawCentred(Tr("パッド{1} 切断", {std::to_string(seat + 1)}), y, FontHandle(font, MenuFont), PackColor(255, 160, 160));
        y += kLineHeight;
    }
    // The choices stand below however many missing pads are named.
    const int white = PackColor(255, 255, 255), highlight = PackColor(255, 255, 0);
    for (int choice = 0; choice < kChoiceCount; ++choice)
        DrawCentred(Tr(kChoiceTexts[choice]), y + kChoiceSpacing * choice, FontHandle(font, MenuFont),
                    choice == cursor_ ? highlight : white);
}
