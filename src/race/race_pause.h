#pragma once
// The pause of a race. Start on a pad or P / Pause during the countdown or the
// race stops everything where it stands (race time too) under a panel with
// two choices, "つづける" and "レースをやめる"; Start or P again, BackSpace or
// a pad's east button goes on. A racer's pad unplugged mid-race, or already missing when the race
// starts, pauses the race the same way and the overlay names the pad until it
// is back. The race update simply is not
// run while paused, so the race itself knows nothing of the pause.
class CCourse;
class CFont;
class CInput;
class CMusic;

class RacePause {
public:
    enum Choice { GoOn = 0, LeaveRace = 1 };

    // A new race: not paused, no pad missing.
    void Reset(CCourse& course, CMusic* music);
    // Once per race frame, before the race update. True when the race stands
    // still in this frame.
    bool Update(const CInput& input, CCourse& course, CMusic* music);
    // Over the race view, while paused.
    void Draw(const CFont* font) const;

    bool IsPaused() const { return paused_; }
    int Cursor() const { return cursor_; }
    // Bit n - 1 set: pad n was lost mid-race and is not back yet.
    unsigned MissingPads() const { return missingPads_; }

private:
    void Begin(CCourse& course, CMusic* music);
    void End(CCourse& course, CMusic* music);
    void WatchRacersPads(const CInput& input, const CCourse& course, bool pausable);
    bool RacesOnPad(const CInput& input, const CCourse& course, int seat) const;

    bool paused_ = false;
    int cursor_ = GoOn;
    unsigned missingPads_ = 0;
    bool padLost_ = false;  // a racer's pad went missing in this frame
    bool padsChecked_ = false;  // the racers' pads were looked at once since the race began
};
