#pragma once
// Rollback for a race shared over the network. Each machine runs the race
// ahead on the inputs it has, predicting the others' (their last known
// controls held on); when a remote input turns out different from its
// prediction, the state saved at that frame is restored and the frames since
// are run again with what is now known, all within the current frame.
#include <cstdint>
#include <vector>

#include "input/seat_controls.h"
#include "course/course_data.h"

// What rollback needs of the race: keep and restore its whole state in a
// numbered slot, run one frame, and fingerprint the state.
class RollbackGame {
public:
    virtual ~RollbackGame() = default;
    virtual void SaveState(int slot) = 0;
    virtual void LoadState(int slot) = 0;
    // One frame from the seats' controls. resimulating: the frame was run
    // before, so what it shows or sounds has already been shown or heard.
    virtual void Step(int frame, const SeatControls (&seats)[kSeatCount], bool resimulating) = 0;
    virtual std::uint64_t StateHash() const = 0;
    // From this frame on the computer drives the seats (their machine left).
    // Called just before the frame's Step, each time that frame is run.
    virtual void HandOver(unsigned /*seats*/, int /*frame*/) {}
};

struct RollbackFigures {
    std::uint64_t rollbacks = 0;
    int deepestRollback = 0;        // frames run again at once, at most
    std::uint64_t framesResimulated = 0;
    std::uint64_t mispredictions = 0;
};

class RollbackSession {
public:
    // Frames the state is kept for; a machine never runs further ahead of
    // what every seat has confirmed.
    static constexpr int kRingFrames = 32;

    // seatMask: the seats in the race; every seat's input must arrive, from
    // this machine or another.
    RollbackSession(RollbackGame& game, unsigned seatMask);

    // The controls of one seat for one frame, from this machine or a peer.
    // Inputs for frames already confirmed or too far ahead are ignored, as
    // are seats outside the race.
    void AddInput(int seat, int frame, const SeatControls& controls);

    // From fromFrame on, the seats need no input: the computer drives them
    // (their machine left). Frames already run from there are run again.
    void HandOver(unsigned seats, int fromFrame);
    // The first frame from which the seat is handed over, or a frame never reached.
    int HandedOverFrom(int seat) const;

    // Runs the next frame (after any rollback its new inputs need). False,
    // with nothing run, when the machine is as far ahead of the confirmed
    // frame as the ring allows.
    bool Advance();
    // Runs again, now, the frames that new inputs showed were run on a wrong
    // guess (Advance does this first by itself).
    void Settle();

    int CurrentFrame() const { return current_; }  // frames run so far
    // The last frame for which every seat's input is known and that has been
    // run with those inputs: its state can no longer change. -1 before any.
    int ConfirmedFrame() const { return confirmed_; }
    // The state fingerprint after the frame, once that frame is confirmed
    // (and while it is still in the ring); 0 otherwise.
    std::uint64_t HashAfter(int frame) const;
    // Whether the seat's input for the frame is known (not predicted).
    bool HasInput(int seat, int frame) const;
    const RollbackFigures& Figures() const { return figures_; }

private:
    struct FrameInputs {
        int frame = -1;  // which frame this ring entry holds
        SeatControls seats[kSeatCount];
        unsigned known = 0;  // seats whose controls arrived
        SeatControls used[kSeatCount];  // what the frame was last run with
        std::uint64_t hashAfter = 0;
    };
    // Inputs are kept further ahead than states, so a fast peer's early
    // inputs are not lost.
    static constexpr int kInputFrames = 4 * kRingFrames;

    FrameInputs& Entry(int frame) { return inputs_[frame % kInputFrames]; }
    const FrameInputs& Entry(int frame) const { return inputs_[frame % kInputFrames]; }
    FrameInputs& Claim(int frame);
    void Predict(int frame, SeatControls (&seats)[kSeatCount]) const;
    void RunFrame(int frame, bool resimulating);
    void UpdateConfirmed();
    unsigned SeatsNeeded(int frame) const;

    RollbackGame& game_;
    unsigned seatMask_;
    int current_ = 0;
    int confirmed_ = -1;
    int rollbackFrom_ = -1;  // earliest frame run on a wrong prediction, -1: none
    std::vector<FrameInputs> inputs_;
    SeatControls lastKnown_[kSeatCount];
    int lastKnownFrame_[kSeatCount] = {-1, -1, -1, -1};
    RollbackFigures figures_;
    int handedOverFrom_[kSeatCount];
};

bool SameControls(const SeatControls& a, const SeatControls& b);
