#include "net/net_race_session.h"

#include <algorithm>
#include <array>

namespace {
constexpr unsigned kAllSeats = (1u << kSeatCount) - 1;
// Events read in one tick at most, so a flood cannot hold a frame up.
constexpr int kMaxEventsPerTick = 512;
// Inputs further ahead of this machine than this are not kept yet; the
// sender sends them again.
constexpr int kMaxFramesAhead = 120;
// Confirmed fingerprints kept for a peer's to be compared with.
constexpr std::size_t kOwnHashesKept = 64;
// While ahead, one tick in this many runs no frame: a slowing of about 10 %.
constexpr int kHoldBackEvery = 10;
// Packets a frame's input goes out in before the sender waits for its
// acknowledgement.
constexpr int kCopies = 3;
// How long past a round trip an acknowledgement may take before the input
// goes out again: the peer answers within three ticks, plus some jitter.
constexpr std::int64_t kAcknowledgeSlackMs = 80;
// Input packets a second the host of two or three guests sends in all:
// each guest hears from it every third or fifth tick.
constexpr int kHostPacketsPerSecond = 40;
// A peer's word on its frame is carried forward at most this long.
constexpr std::int64_t kMaxReportAgeMs = 200;

unsigned PlayerSeats(const NetRaceSetup& setup) {
    unsigned seats = 0;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (setup.seatOwner[static_cast<std::size_t>(seat)] != kNoMachine) seats |= 1u << seat;
    return seats;
}
}  // namespace

int InputDelayFor(int roundTripMs) {
    // ENet's measure of a 100 ms link takes in a frame of answering at each end.
    if (roundTripMs < 125) return 0;
    if (roundTripMs < 200) return 1;
    return 2;
}

NetRaceSession::NetRaceSession(RollbackGame& game, NetEndpoint& endpoint, const NetRaceSetup& setup)
    : session_(game, PlayerSeats(setup)), endpoint_(endpoint), setup_(setup) {
    setup_.inputDelay = std::clamp(setup_.inputDelay, 0, 2);
}

void NetRaceSession::AddPeer(int peer, int machine) {
    Peer added;
    added.peer = peer;
    added.machine = machine;
    // Spread the peers over the ticks, so their packets go out one a tick.
    added.lastSentRound = static_cast<std::int64_t>(peers_.size());
    peers_.push_back(added);
}

unsigned NetRaceSession::SeatsOf(int machine) const {
    unsigned seats = 0;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (setup_.seatOwner[static_cast<std::size_t>(seat)] == machine) seats |= 1u << seat;
    return seats;
}

unsigned NetRaceSession::SeatsSentTo(const Peer& peer) const {
    if (setup_.localMachine == 0) return PlayerSeats(setup_) & ~SeatsOf(peer.machine) & kAllSeats;
    return SeatsOf(setup_.localMachine);
}

unsigned NetRaceSession::SeatsReceivedFrom(const Peer& peer) const {
    if (setup_.localMachine == 0) return SeatsOf(peer.machine);
    return PlayerSeats(setup_) & ~SeatsOf(setup_.localMachine) & kAllSeats;
}

NetRaceSession::Peer* NetRaceSession::FindPeer(int peer) {
    for (Peer& known : peers_)
        if (known.peer == peer) return &known;
    return nullptr;
}

bool NetRaceSession::Tick(std::int64_t nowMs, const SeatControls (&local)[kSeatCount]) {
    ticks_ += 1;
    nowMs_ = nowMs;
    Woke(nowMs);
    Receive(nowMs);
    NoticeSilence(nowMs);
    HandOverGoneMachines();
    bool ran = false;
    if (RunningAhead() && ticks_ % kHoldBackEvery == 0) {
        figures_.framesHeldBack += 1;
    } else {
        const unsigned mine = SeatsOf(setup_.localMachine);
        // The first frames, before the delay lets a player's hand arrive, are
        // neutral for everyone.
        for (; nextLocalFrame_ <= session_.CurrentFrame() + setup_.inputDelay; ++nextLocalFrame_)
            for (int seat = 0; seat < kSeatCount; ++seat)
                if (mine & (1u << seat))
                    Store(seat, nextLocalFrame_,
                          nextLocalFrame_ < setup_.inputDelay ? WireControls{} : ToWire(local[seat]));
        FeedSession();
        ran = session_.Advance();
        if (!ran) figures_.ticksWaited += 1;
    }
    ExchangeHashes();
    Send();
    return ran;
}

void NetRaceSession::Pump(std::int64_t nowMs) {
    nowMs_ = nowMs;
    Woke(nowMs);
    Receive(nowMs);
    NoticeSilence(nowMs);
    HandOverGoneMachines();
    FeedSession();
    session_.Settle();
    ExchangeHashes();
    Send();
}

void NetRaceSession::Receive(std::int64_t nowMs) {
    NetEvent event;
    for (int read = 0; read < kMaxEventsPerTick && endpoint_.Poll(event); ++read) {
        Peer* from = FindPeer(event.peer);
        if (!from || from->gone) continue;
        if (event.type == NetEventType::Disconnected) Depart(*from, Departure::Way::Lost);
        if (event.type != NetEventType::Received) continue;
        from->lastHeardMs = nowMs;
        const PeerRights rights{from->machine == 0, SeatsReceivedFrom(*from)};
        const std::optional<NetMessage> message =
            AcceptFromPeer(from->guard, event.data, rights, static_cast<std::uint64_t>(std::max<std::int64_t>(nowMs, 0)));
        if (message) Take(*from, *message);
        else figures_.packetsDropped += 1;
    }
}

void NetRaceSession::Take(Peer& from, const NetMessage& message) {
    if (const auto* inputs = std::get_if<InputMessage>(&message)) {
        const unsigned sent = SeatsSentTo(from);
        for (int seat = 0; seat < kSeatCount; ++seat)
            if (sent & (1u << seat))
                from.acknowledged[static_cast<std::size_t>(seat)] =
                    std::max(from.acknowledged[static_cast<std::size_t>(seat)], inputs->acknowledged[static_cast<std::size_t>(seat)]);
        // Packets may come out of order; the newest word on the peer's frame counts.
        if (inputs->senderFrame >= from.reportedFrame) {
            from.reportedFrame = inputs->senderFrame;
            from.reportedAtMs = nowMs_;
        }
        for (const SeatInputs& seat : inputs->seats)
            for (std::size_t i = 0; i < seat.frames.size(); ++i)
                Store(seat.seat, seat.firstFrame + static_cast<int>(i), seat.frames[i]);
    } else if (const auto* report = std::get_if<StateHashMessage>(&message)) {
        CheckHash(report->frame, report->hash, from.machine);
    } else if (const auto* outOfStep = std::get_if<OutOfStepMessage>(&message)) {
        if (outOfStep->machine == setup_.localMachine) LoseStep(outOfStep->frame);
        else if (std::none_of(outOfStep_.begin(), outOfStep_.end(), [&](const OutOfStep& known) { return known.machine == outOfStep->machine; }))
            outOfStep_.push_back({outOfStep->machine, outOfStep->frame});
    } else if (const auto* handOver = std::get_if<HandOverMessage>(&message)) {
        // This machine's own racers handed over: the host went on without it.
        if (handOver->seats & SeatsOf(setup_.localMachine)) handedOver_ = true;
        session_.HandOver(handOver->seats & PlayerSeats(setup_) & ~SeatsOf(setup_.localMachine), handOver->fromFrame);
    } else if (std::holds_alternative<LeaveMessage>(message)) {
        Depart(from, Departure::Way::Left);
    }
}

void NetRaceSession::Leave() {
    const std::vector<std::uint8_t> bytes = EncodeNetMessage(LeaveMessage{});
    for (const Peer& peer : peers_)
        if (!peer.gone) endpoint_.Send(peer.peer, kReliableChannel, bytes, true);
    endpoint_.Flush();
}

bool NetRaceSession::MachineGone(int machine) const {
    for (const Peer& peer : peers_)
        if (peer.machine == machine) return peer.gone;
    return false;
}

bool NetRaceSession::Delivered(int frame) const {
    for (const Peer& peer : peers_) {
        if (peer.gone) continue;
        const unsigned sent = SeatsSentTo(peer);
        for (int seat = 0; seat < kSeatCount; ++seat) {
            if ((sent & (1u << seat)) == 0) continue;
            // A gone machine's seat is known only as far as its hand-over.
            const int needed = std::min(frame, session_.HandedOverFrom(seat) - 1);
            if (peer.acknowledged[static_cast<std::size_t>(seat)] < needed) return false;
        }
    }
    return true;
}

void NetRaceSession::Woke(std::int64_t nowMs) {
    const std::int64_t gap = lastLookMs_ < 0 ? 0 : nowMs - lastLookMs_;
    lastLookMs_ = std::max(lastLookMs_, nowMs);
    if (gap <= kOwnStallMs) return;
    ownStallMs_ = gap;
    for (Peer& peer : peers_)
        if (peer.lastHeardMs >= 0) peer.lastHeardMs = std::min(peer.lastHeardMs + gap, nowMs);
}

void NetRaceSession::NoticeSilence(std::int64_t nowMs) {
    // Out of the race, a guest hears no more of it: that is no silence.
    if (handedOver_) return;
    for (Peer& peer : peers_) {
        if (peer.lastHeardMs < 0) peer.lastHeardMs = nowMs;  // the clock starts at the first tick
        if (nowMs - peer.lastHeardMs >= kSilentMs) Depart(peer, Departure::Way::Silent);
    }
}

void NetRaceSession::Depart(Peer& peer, Departure::Way way) {
    if (peer.gone) return;
    peer.gone = true;
    departures_.push_back({peer.machine, {}, way});
}

void NetRaceSession::HandOverGoneMachines() {
    // Only the host decides, so every machine hands over at the same frame:
    // the first frame after the last input the gone machine sent, which no
    // machine can have confirmed.
    if (setup_.localMachine != 0) return;
    for (Peer& peer : peers_) {
        if (!peer.gone || peer.handedOver) continue;
        peer.handedOver = true;
        const unsigned seats = SeatsOf(peer.machine);
        if (!seats) continue;
        int fromFrame = 1 << 30;
        for (int seat = 0; seat < kSeatCount; ++seat)
            if (seats & (1u << seat)) fromFrame = std::min(fromFrame, wholeUpTo_[static_cast<std::size_t>(seat)] + 1);
        session_.HandOver(seats, fromFrame);
        const std::vector<std::uint8_t> bytes = EncodeNetMessage(HandOverMessage{seats, fromFrame});
        // The machine itself hears it too, should it come back from a stall:
        // it is out of the race, and the host is not lost.
        for (const Peer& other : peers_)
            if (!other.gone || &other == &peer) {
                endpoint_.Send(other.peer, kReliableChannel, bytes, true);
                figures_.bytesSent += bytes.size();
                figures_.packetsSent += 1;
            }
    }
}

void NetRaceSession::Store(int seat, int frame, const WireControls& controls) {
    std::vector<WireControls>& known = inputs_[static_cast<std::size_t>(seat)];
    // Only the next frame of an unbroken run is kept: later ones come again.
    if (frame != static_cast<int>(known.size()) || frame > session_.CurrentFrame() + kMaxFramesAhead) return;
    if (known.empty() || !(known.back() == controls)) lastChange_[static_cast<std::size_t>(seat)] = frame;
    known.push_back(controls);
    wholeUpTo_[static_cast<std::size_t>(seat)] = frame;
    session_.AddInput(seat, frame, FromWire(controls));
}

void NetRaceSession::FeedSession() {
    // Inputs that arrived before the session's window reached them.
    const int last = session_.CurrentFrame() + RollbackSession::kRingFrames;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const int whole = std::min(wholeUpTo_[static_cast<std::size_t>(seat)], last);
        for (int frame = std::max(session_.ConfirmedFrame() + 1, 0); frame <= whole; ++frame)
            if (!session_.HasInput(seat, frame))
                session_.AddInput(seat, frame, FromWire(inputs_[static_cast<std::size_t>(seat)][static_cast<std::size_t>(frame)]));
    }
}

int NetRaceSession::SendInterval(const Peer& peer) const {
    int listening = 0;
    for (const Peer& other : peers_)
        if (!other.gone) listening += 1;
    const unsigned sent = SeatsSentTo(peer);
    bool changed = false;
    for (int seat = 0; seat < kSeatCount; ++seat)
        if ((sent & (1u << seat)) && lastChange_[static_cast<std::size_t>(seat)] > peer.sentUpTo[static_cast<std::size_t>(seat)])
            changed = true;
    // Every packet costs some 40 bytes of headers on the way, so the host of
    // several guests keeps to kHostPacketsPerSecond in all.
    const int spacing = listening > 1 ? (listening * 60 + kHostPacketsPerSecond - 1) / kHostPacketsPerSecond : 1;
    return std::max(spacing, changed ? 1 : 2);
}

bool NetRaceSession::InFlight(const Peer& peer, int seat, int frame) const {
    const SentFrame& sent = peer.sent[static_cast<std::size_t>(seat)][static_cast<std::size_t>(frame % kSentFramesKept)];
    if (sent.frame != frame || sent.copies < kCopies) return false;
    return nowMs_ - sent.lastSentMs < endpoint_.RoundTripMs(peer.peer) + kAcknowledgeSlackMs;
}

void NetRaceSession::Send() {
    sendRounds_ += 1;
    const bool host = setup_.localMachine == 0;
    for (Peer& peer : peers_) {
        const bool quiet = host && peer.lastHeardMs >= 0 && nowMs_ - peer.lastHeardMs > kQuietMs;
        if (!peer.gone && !quiet && sendRounds_ - peer.lastSentRound >= SendInterval(peer)) SendTo(peer);
    }
    endpoint_.Flush();
}

void NetRaceSession::SendTo(Peer& peer) {
    peer.lastSentRound = sendRounds_;
    InputMessage message;
    message.senderFrame = session_.CurrentFrame();
    const unsigned received = SeatsReceivedFrom(peer);
    for (int seat = 0; seat < kSeatCount; ++seat)
        if (received & (1u << seat)) message.acknowledged[static_cast<std::size_t>(seat)] = wholeUpTo_[static_cast<std::size_t>(seat)];
    const unsigned sent = SeatsSentTo(peer);
    for (int seat = 0; seat < kSeatCount; ++seat) {
        if ((sent & (1u << seat)) == 0) continue;
        const std::vector<WireControls>& known = inputs_[static_cast<std::size_t>(seat)];
        // From the first frame the peer lacks that is not on its way already.
        int first = std::max(peer.acknowledged[static_cast<std::size_t>(seat)] + 1, 0);
        while (first < static_cast<int>(known.size()) && InFlight(peer, seat, first)) ++first;
        const int end = std::min(static_cast<int>(known.size()), first + kMaxFramesPerMessage);
        if (first >= end) continue;
        for (int frame = first; frame < end; ++frame) {
            SentFrame& record = peer.sent[static_cast<std::size_t>(seat)][static_cast<std::size_t>(frame % kSentFramesKept)];
            if (record.frame != frame) record = SentFrame{frame, 0, 0};
            record.copies += 1;
            record.lastSentMs = nowMs_;
        }
        peer.sentUpTo[static_cast<std::size_t>(seat)] = std::max(peer.sentUpTo[static_cast<std::size_t>(seat)], end - 1);
        message.seats.push_back({seat, first, std::vector<WireControls>(known.begin() + first, known.begin() + end)});
    }
    const std::vector<std::uint8_t> bytes = EncodeInputMessage(message);
    endpoint_.Send(peer.peer, kInputChannel, bytes, false);
    figures_.bytesSent += bytes.size();
    figures_.packetsSent += 1;
}

void NetRaceSession::ExchangeHashes() {
    for (int frame = hashedUpTo_ + 1; frame <= session_.ConfirmedFrame(); ++frame) {
        hashedUpTo_ = frame;
        if (frame % kHashEveryFrames != kHashEveryFrames - 1) continue;
        const std::uint64_t hash = session_.HashAfter(frame);
        ownHashes_[frame] = hash;
        if (ownHashes_.size() > kOwnHashesKept) ownHashes_.erase(ownHashes_.begin());
        const std::vector<std::uint8_t> bytes = EncodeNetMessage(StateHashMessage{frame, hash});
        for (const Peer& peer : peers_)
            if (!peer.gone) endpoint_.Send(peer.peer, kReliableChannel, bytes, true);
        figures_.bytesSent += bytes.size() * peers_.size();
        figures_.packetsSent += peers_.size();
        if (auto pending = theirHashes_.find(frame); pending != theirHashes_.end()) {
            for (const auto& [machine, theirs] : pending->second) CheckHash(frame, theirs, machine);
            theirHashes_.erase(pending);
        }
    }
}

void NetRaceSession::CheckHash(int frame, std::uint64_t theirs, int machine) {
    if (frame % kHashEveryFrames != kHashEveryFrames - 1) return;
    // Fingerprints are compared with the host's only: a guest's against the
    // host's own, the host's against each guest's.
    if (setup_.localMachine != 0 && machine != 0) return;
    if (const auto own = ownHashes_.find(frame); own != ownHashes_.end()) {
        if (own->second == theirs) return;
        if (setup_.localMachine == 0) DropOutOfStep(machine, frame);
        else LoseStep(frame);
        return;
    }
    // A fingerprint can come early only by as many frames as inputs are kept
    // ahead; one from further ahead, or older than what was checked, is no
    // peer's true word and is not kept.
    if (frame <= hashedUpTo_ || frame > session_.CurrentFrame() + kMaxFramesAhead) return;
    std::vector<std::pair<int, std::uint64_t>>& waiting = theirHashes_[frame];
    const bool known = std::any_of(waiting.begin(), waiting.end(), [machine](const auto& entry) { return entry.first == machine; });
    if (!known) waiting.push_back({machine, theirs});
}

void NetRaceSession::DropOutOfStep(int machine, int frame) {
    Peer* peer = nullptr;
    for (Peer& known : peers_)
        if (known.machine == machine) peer = &known;
    if (!peer || peer->gone) return;
    outOfStep_.push_back({machine, frame});
    // Everyone hears it, the machine itself too; then it is gone like a
    // machine that left, and its seats are handed over.
    const std::vector<std::uint8_t> bytes = EncodeNetMessage(OutOfStepMessage{machine, frame});
    for (const Peer& other : peers_)
        if (!other.gone) {
            endpoint_.Send(other.peer, kReliableChannel, bytes, true);
            figures_.bytesSent += bytes.size();
            figures_.packetsSent += 1;
        }
    peer->gone = true;
    HandOverGoneMachines();
}

void NetRaceSession::LoseStep(int frame) {
    if (!desyncMessage_.empty()) return;
    desyncFrame_ = frame;
    desyncMessage_ = "The race of machine " + std::to_string(setup_.localMachine + 1) +
                     " went apart from the host's at frame " + std::to_string(frame) + ".";
}

bool NetRaceSession::RunningAhead() const {
    for (const Peer& peer : peers_) {
        if (peer.gone || peer.reportedFrame < 0) continue;
        // Where the peer is now: what it last said, carried forward by the
        // time since and the way here.
        const std::int64_t sinceMs =
            std::min(nowMs_ - peer.reportedAtMs, kMaxReportAgeMs) + endpoint_.RoundTripMs(peer.peer) / 2;
        const std::int64_t theirFrame = peer.reportedFrame + sinceMs * 60 / 1000;
        if (session_.CurrentFrame() - theirFrame > 1) return true;
    }
    return false;
}
