#include "race/race_pause.h"

#include <string>

#include "menu/scene_state.h"
#include "input/input.h"
#include "media/font.h"
#include "media/music.h"
#include "platform/render/graphics.h"
#include "platform/text/text.h"
#include "race/course.h"

namespace {
constexpr int kScreenWidth = 960;
constexpr int kScreenHeight = 600;
constexpr int kDimOpacity = 150;
constexpr int kChoiceCount = 2;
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
}

bool RacePause::Update(const CInput& input, CCourse& course, CMusic* music) {
    // Only a race under way pauses: not its last fade, not once the players leave.
    const bool pausable = (sceneState == RaceCountdown || sceneState == Racing) && !course.LeaveUnderWay() &&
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

// A pad that a racer's player plays on and that goes missing mid-race.
void RacePause::WatchRacersPads(const CInput& input, const CCourse& course, bool pausable) {
    padLost_ = false;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const int pad = seat + 1;
        const unsigned bit = 1u << seat;
        if (input.IsPadConnected(pad)) missingPads_ &= ~bit;
        if (!pausable || !input.PadJustDisconnected(pad)) continue;
        if (input.GetDevice(seat) != Pad || !course.cars[seat] || course.IsComputerSeat(seat)) continue;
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

    DrawCentred("ポーズ", 170, FontHandle(font, TitleFont), PackColor(255, 128, 255));
    int y = 250;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if (!(missingPads_ & (1u << seat))) continue;
        DrawCentred("パッド" + std::to_string(seat + 1) + " 切断", y, FontHandle(font, MenuFont), PackColor(255, 160, 160));
        y += 30;
    }
    const int white = PackColor(255, 255, 255), highlight = PackColor(255, 255, 0);
    for (int choice = 0; choice < kChoiceCount; ++choice)
        DrawCentred(kChoiceTexts[choice], 330 + 50 * choice, FontHandle(font, MenuFont),
                    choice == cursor_ ? highlight : white);
}
