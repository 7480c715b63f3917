/*
 * Runs a game ahead of the inputs still on their way and reruns it where a guess proves wrong.
 * AddInput and HandOver record what is known and move rollbackFrom_ back to the earliest frame it
 * changes. Advance first has Settle load that frame's state and rerun up to current_, then runs
 * one new frame. RunFrame fills missing inputs through Predict and keeps what it used, for
 * AddInput to compare. UpdateConfirmed moves confirmed_ over the frames that are settled.
 */
#include "net/rollback_session.h"

#include <algorithm>
#include <limits>

bool SameControls(const SeatControls& a, const SeatControls& b) {
    for (int action = 0; action < kActionCount; ++action)
        if (a.holdFrames[action] != b.holdFrames[action]) return false;
    // With no direction active on either side the angle does not count, so a leftover angle causes
    // no rerun.
    return a.directionActive == b.directionActive && (!a.directionActive || a.directionAngle == b.directionAngle);
}

namespace {
constexpr int kNever = std::numeric_limits<int>::max();
}

RollbackSession::RollbackSession(RollbackGame& game, unsigned seatMask)
    : game_(game), seatMask_(seatMask & ((1u << kSeatCount) - 1)), inputs_(kInputFrames) {
    std::fill(std::begin(handedOverFrom_), std::end(handedOverFrom_), kNever);
}

void RollbackSession::HandOver(unsigned seats, int fromFrame) {
    // Frames confirmed are settled for good; the hand-over can only come after them.
    fromFrame = std::max(fromFrame, confirmed_ + 1);
    unsigned changed = 0;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        // A seat's hand-over only moves earlier: with 40 set, 45 is ignored and 35 replaces it.
        if (!(seats & seatMask_ & (1u << seat)) || handedOverFrom_[seat] <= fromFrame) continue;
        handedOverFrom_[seat] = fromFrame;
        changed |= 1u << seat;
    }
    if (!changed) return;
    // Marked before UpdateConfirmed, which would otherwise settle frames that ran without the
    // hand-over.
    if (fromFrame < current_ && (rollbackFrom_ < 0 || fromFrame < rollbackFrom_)) rollbackFrom_ = fromFrame;
    UpdateConfirmed();
}

int RollbackSession::HandedOverFrom(int seat) const {
    return seat >= 0 && seat < kSeatCount ? handedOverFrom_[seat] : kNever;
}

unsigned RollbackSession::SeatsNeeded(int frame) const {
    unsigned seats = seatMask_;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (frame >= handedOverFrom_[seat]) seats &= ~(1u << seat);
    return seats;
}

RollbackSession::FrameInputs& RollbackSession::Claim(int frame) {
    FrameInputs& entry = Entry(frame);
    if (entry.frame != frame) {
        entry = FrameInputs{};
        entry.frame = frame;
    }
    return entry;
}

void RollbackSession::AddInput(int seat, int frame, const SeatControls& controls) {
    if (seat < 0 || seat >= kSeatCount || !(seatMask_ & (1u << seat))) return;
    // Settled frames take no more input. The upper limit keeps an early input from claiming the
    // ring entry of a frame not yet confirmed.
    if (frame <= confirmed_ || frame >= current_ + kInputFrames - kRingFrames) return;
    if (frame >= handedOverFrom_[seat]) return;  // the computer drives it now
    FrameInputs& entry = Claim(frame);
    const unsigned bit = 1u << seat;
    if (entry.known & bit) return;  // a resent copy
    entry.known |= bit;
    entry.seats[seat] = controls;
    if (frame > lastKnownFrame_[seat]) {
        lastKnownFrame_[seat] = frame;
        lastKnown_[seat] = controls;
    }
    // Already run on a guess: if the guess was wrong, run again from here.
    if (frame < current_ && !SameControls(entry.used[seat], controls)) {
        figures_.mispredictions += 1;
        if (rollbackFrom_ < 0 || frame < rollbackFrom_) rollbackFrom_ = frame;
    }
    UpdateConfirmed();
}

bool RollbackSession::HasInput(int seat, int frame) const {
    if (seat < 0 || seat >= kSeatCount || frame < 0) return false;
    const FrameInputs& entry = Entry(frame);
    return entry.frame == frame && (entry.known & (1u << seat));
}

std::uint64_t RollbackSession::HashAfter(int frame) const {
    // Zero stands for no hash: the frame is not confirmed, or its entry now holds another frame.
    if (frame < 0 || frame > confirmed_) return 0;
    const FrameInputs& entry = Entry(frame);
    return entry.frame == frame ? entry.hashAfter : 0;
}

void RollbackSession::Predict(int frame, SeatControls (&seats)[kSeatCount]) const {
    const FrameInputs& entry = Entry(frame);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const unsigned bit = 1u << seat;
        if (entry.frame == frame && (entry.known & bit)) {
            seats[seat] = entry.seats[seat];
        } else {
            // The player most likely still holds what they held; a held
            // action counts one frame longer.
            seats[seat] = lastKnown_[seat];
            // An action held for 3 frames at last known frame 10 is guessed as 5 at frame 12.
            // SameControls compares these counts, so without the growth an unchanged hold would
            // pass for a wrong guess.
            for (int& hold : seats[seat].holdFrames)
                if (hold > 0) hold += frame - std::max(lastKnownFrame_[seat], 0);
        }
    }
}

void RollbackSession::RunFrame(int frame, bool resimulating) {
    FrameInputs& entry = Claim(frame);
    SeatControls seats[kSeatCount];
    Predict(frame, seats);
    std::copy(std::begin(seats), std::end(seats), std::begin(entry.used));
    // Saved before the hand-over, so a rerun from this frame goes through the hand-over again.
    game_.SaveState(frame % kRingFrames);
    unsigned handedOver = 0;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (handedOverFrom_[seat] == frame) handedOver |= 1u << seat;
    if (handedOver) game_.HandOver(handedOver, frame);
    game_.Step(frame, seats, resimulating);
    entry.hashAfter = game_.StateHash();
}

bool RollbackSession::Advance() {
    Settle();
    // Every unconfirmed frame, the new one included, needs its own slot in the state ring; one
    // more would overwrite a state that a rollback may still load.
    if (current_ - confirmed_ > kRingFrames) return false;
    RunFrame(current_, false);
    current_ += 1;
    UpdateConfirmed();
    return true;
}

void RollbackSession::Settle() {
    if (rollbackFrom_ >= 0 && rollbackFrom_ < current_) {
        const int from = rollbackFrom_;
        game_.LoadState(from % kRingFrames);
        figures_.rollbacks += 1;
        figures_.deepestRollback = std::max(figures_.deepestRollback, current_ - from);
        // With current_ at 12 and a wrong guess at 9, frames 9, 10 and 11 run again, a depth of 3.
        // Each saves its state anew, replacing the one from the wrong run.
        for (int frame = from; frame < current_; ++frame) {
            RunFrame(frame, true);
            figures_.framesResimulated += 1;
        }
    }
    rollbackFrom_ = -1;
    UpdateConfirmed();
}

void RollbackSession::UpdateConfirmed() {
    // A frame run on a wrong guess is confirmed only once it has been run again.
    const int runRightUpTo = rollbackFrom_ >= 0 ? rollbackFrom_ : current_;
    while (confirmed_ + 1 < runRightUpTo) {
        const FrameInputs& entry = Entry(confirmed_ + 1);
        const unsigned needed = SeatsNeeded(confirmed_ + 1);
        // A frame that needs no seat passes without inputs. The first gap ends the loop, so frames
        // are confirmed strictly in order.
        if (needed && (entry.frame != confirmed_ + 1 || (entry.known & needed) != needed)) break;
        confirmed_ += 1;
    }
}
