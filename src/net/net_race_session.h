#pragma once
// One machine's side of a race over the network. Each frame it hands its own
// players' controls to the rollback session a few frames ahead (the input
// delay), sends the peers the inputs they lack, feeds what arrives into the
// session, eases off when it runs ahead of the others, and compares state
// fingerprints of confirmed frames about once a second. The host's race is
// the one that counts: a guest whose fingerprint differs from the host's is
// out of the race, its racers handed to the computer on every other machine.
//
// Machines form a star: guests talk to the host, and the host passes each
// guest's inputs on to the others. Each input goes out in three packets in a
// row, so a lost packet or two cost nothing, and again whenever its
// acknowledgement is overdue. The host of several guests sends at most 40
// input packets a second in all: each of two guests hears from it every
// third frame, each of three every fifth.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "net/departure.h"
#include "net/peer_guard.h"
#include "net/rollback_session.h"
#include "platform/network/net_endpoint.h"

struct NetRaceSetup {
    int localMachine = 0;  // 0: the host
    std::array<int, kSeatCount> seatOwner{kNoMachine, kNoMachine, kNoMachine, kNoMachine};
    int inputDelay = 0;  // frames, see InputDelayFor
};

// Frames of input delay for a measured round trip: none up to about 100 ms,
// so a player's own racer answers in the frame the hand moved; one or two on
// a farther link, where rollbacks would otherwise run deep. Rollback hides
// the rest.
int InputDelayFor(int roundTripMs);

// A guest dropped because its state fingerprint of a frame differed from
// the host's.
struct OutOfStep {
    int machine = kNoMachine;
    int frame = -1;
    bool operator==(const OutOfStep&) const = default;
};

struct NetRaceFigures {
    std::uint64_t bytesSent = 0;
    std::uint64_t packetsSent = 0;
    std::uint64_t packetsDropped = 0;  // refused by the peer guard
    std::uint64_t framesHeldBack = 0;  // frames skipped to let the others catch up
    std::uint64_t ticksWaited = 0;     // ticks without a frame for want of others' inputs: a stall
};

class NetRaceSession {
public:
    NetRaceSession(RollbackGame& game, NetEndpoint& endpoint, const NetRaceSetup& setup);

    // The endpoint's peer number of another machine.
    void AddPeer(int peer, int machine);

    // One tick of the game's 60 a second: reads the network, adds this
    // machine's controls (for its own seats), runs a frame unless held back
    // or out of inputs, and sends. True when a frame was run.
    bool Tick(std::int64_t nowMs, const SeatControls (&local)[kSeatCount]);
    // Reads and sends without running a frame (after the race, say).
    void Pump(std::int64_t nowMs);

    // Says goodbye to every peer (before closing the endpoint).
    void Leave();
    // A machine that said goodbye, dropped its connection or has not been
    // heard from for kSilentMs of the time this machine was running.
    bool MachineGone(int machine) const;
    bool HostGone() const { return setup_.localMachine != 0 && MachineGone(0); }
    // A guest whose racers the host handed to the computer (it was not heard
    // from for kSilentMs): this machine is out of the race, the host is fine.
    bool HandedOver() const { return handedOver_; }
    // Whether every machine still in the race holds the inputs this machine
    // sends it up to the frame (handed-over seats up to their hand-over).
    // A race's results wait for it: a machine that showed them and left
    // before its last inputs got through would have the host hand its racers
    // to the computer at a frame this machine raced itself, and the two would
    // finish different races.
    bool Delivered(int frame) const;
    // This machine's last stall of its own (ms), 0 for none.
    std::int64_t OwnStallMs() const { return ownStallMs_; }

    const RollbackSession& Rollback() const { return session_; }
    const NetRaceFigures& Figures() const { return figures_; }
    // Set on a guest whose fingerprint of a confirmed frame differs from the
    // host's: this machine is out of the race. The host never is.
    bool Desynced() const { return !desyncMessage_.empty(); }
    const std::string& DesyncMessage() const { return desyncMessage_; }
    // The frame whose fingerprints differed, -1 while none did.
    int DesyncFrame() const { return desyncFrame_; }
    // Other machines gone from the race (said goodbye, lost or silent; not
    // those out of step), oldest first, names left empty.
    const std::vector<Departure>& Departures() const { return departures_; }
    // Other machines dropped for differing from the host, oldest first: the
    // host's own finds, and on a guest what the host said.
    const std::vector<OutOfStep>& OutOfStepMachines() const { return outOfStep_; }

    static constexpr int kHashEveryFrames = 60;
    static constexpr std::int64_t kSilentMs = 3000;
    // The host sends no inputs to a guest it has not heard from for this
    // long, until it hears from it again: a stopped guest comes back to a
    // short queue, not a flood its guard would cut with the news in it.
    static constexpr std::int64_t kQuietMs = 1000;

private:
    // When a seat's input for a frame last went to a peer, and how often.
    struct SentFrame {
        int frame = -1;
        int copies = 0;
        std::int64_t lastSentMs = 0;
    };
    static constexpr int kSentFramesKept = kMaxFramesPerMessage;

    struct Peer {
        int peer = -1;
        int machine = kNoMachine;
        PeerGuard guard;
        // Per seat, the peer holds every input we send it up to here.
        std::array<int, kSeatCount> acknowledged{-1, -1, -1, -1};
        std::int64_t lastHeardMs = -1;
        bool gone = false;
        bool handedOver = false;  // the host has given its seats to the computer
        std::int64_t lastSentRound = 0;
        std::array<int, kSeatCount> sentUpTo{-1, -1, -1, -1};  // the last frame of each seat sent so far
        std::array<std::array<SentFrame, kSentFramesKept>, kSeatCount> sent{};
        int reportedFrame = -1;  // the frames the peer had run, as it last said
        std::int64_t reportedAtMs = 0;
    };
    // Ticks between two packets to a peer: one while a control changes and
    // two while they are held (a held control is what the peer predicts
    // anyway); more for the host of several guests.
    int SendInterval(const Peer& peer) const;
    bool InFlight(const Peer& peer, int seat, int frame) const;

    unsigned SeatsOf(int machine) const;
    // Seats whose inputs go from this machine to the peer, and come back.
    unsigned SeatsSentTo(const Peer& peer) const;
    unsigned SeatsReceivedFrom(const Peer& peer) const;
    void Receive(std::int64_t nowMs);
    // Time this machine did not run (a stall of its own) is nobody's silence.
    void Woke(std::int64_t nowMs);
    void NoticeSilence(std::int64_t nowMs);
    // The peer is gone from the race, for the reason given (once).
    void Depart(Peer& peer, Departure::Way way);
    void HandOverGoneMachines();
    void Take(Peer& from, const NetMessage& message);
    void Store(int seat, int frame, const WireControls& controls);
    void FeedSession();
    void Send();
    void SendTo(Peer& peer);
    void ExchangeHashes();
    void CheckHash(int frame, std::uint64_t theirs, int machine);
    void DropOutOfStep(int machine, int frame);
    void LoseStep(int frame);
    bool RunningAhead() const;
    Peer* FindPeer(int peer);

    RollbackSession session_;
    NetEndpoint& endpoint_;
    NetRaceSetup setup_;
    std::vector<Peer> peers_;
    // Every seat's known inputs, frame by frame, and how far they are whole.
    std::array<std::vector<WireControls>, kSeatCount> inputs_;
    std::array<int, kSeatCount> wholeUpTo_{-1, -1, -1, -1};
    std::array<int, kSeatCount> lastChange_{-1, -1, -1, -1};  // the last frame whose controls differ from the frame before
    int nextLocalFrame_ = 0;
    std::int64_t nowMs_ = 0;
    std::int64_t ticks_ = 0;
    std::int64_t sendRounds_ = 0;  // calls of Send
    int hashedUpTo_ = -1;
    std::map<int, std::uint64_t> ownHashes_;
    std::map<int, std::vector<std::pair<int, std::uint64_t>>> theirHashes_;  // frame → (machine, hash)
    std::string desyncMessage_;
    int desyncFrame_ = -1;
    std::vector<OutOfStep> outOfStep_;
    std::vector<Departure> departures_;
    bool handedOver_ = false;
    std::int64_t lastLookMs_ = -1;
    std::int64_t ownStallMs_ = 0;
    NetRaceFigures figures_;
};
