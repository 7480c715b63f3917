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
constexpr int kTitleY = 170;
constexpr int kMissingPadsY = 250;
constexpr int kLineHeight = 30;
constexpr int kChoicesY = 330;
constexpr int kChoiceSpacing = 50;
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
    const bool pausable = (course.phase == RacePhase::Countdown || course.phase == RacePhase::Racing) && !course.LeaveUnderWay() &&
                          !course.playersChoseToLeave;
    WatchRacersPads(input, course, pausable);
    if (!paused_) {
        if (pausable && (input.PausePressed() || padLost_)) Begin(course, music);
        return paused_;
    }

    // Start resumes once every lost pad is back; the menu resumes in any case.
    if (input.PausePressed() && missingPads_ == 0) {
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

void RacePause::Draw(const CFont* font) const {
    if (!paused_) return;
    SetBlendMode(1, kDimOpacity);
    DrawRectangle(0, 0, kScreenWidth, kScreenHeight, PackColor(0, 0, 0), 1);
    SetBlendMode(0, 0);

    DrawCentred(Tr("ポーズ"), kTitleY, FontHandle(font, TitleFont), PackColor(255, 128, 255));
    int y = kMissingPadsY;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!(missingPads_ & (1u << seat))) continue;
        DrawCentred(Tr("パッド{1} 切断", {std::to_string(seat + 1)}), y, FontHandle(font, MenuFont), PackColor(255, 160, 160));
        y += kLineHeight;
    }
    // The choices stand below however many missing pads are named.
    const int choicesY = std::max(kChoicesY, y + kLineHeight);
    const int white = PackColor(255, 255, 255), highlight = PackColor(255, 255, 0);
    for (int choice = 0; choice < kChoiceCount; ++choice)
        DrawCentred(Tr(kChoiceTexts[choice]), choicesY + kChoiceSpacing * choice, FontHandle(font, MenuFont),
                    choice == cursor_ ? highlight : white);
}
