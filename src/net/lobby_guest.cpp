/*
 * Runs the guest's end of a lobby as a small state machine driven by Handle for endpoint events
 * and Update once a frame. Accepted packets go through Take, which copies the host's lobby, starts
 * or feeds a course download, or keeps a start for TakeStart to hand out. Both entry points call
 * Woke first, so the silence checks work on times already corrected for this machine's own stalls.
 * Refused and HostGone are final: no event or update leads out of them.
 */
#include "net/lobby_guest.h"

#include <algorithm>
#include <vector>

LobbyGuest::LobbyGuest(NetEndpoint& endpoint, const HelloMessage& mine, std::int64_t nowMs)
    : endpoint_(endpoint), mine_(mine), startedMs_(nowMs) {}

// The first look has no gap, as lastLookMs_ starts at -1. After a long gap the old times move
// forward by it, capped at now. Say the host was heard at 5000, the last look was at 5200 and the
// next is at 20200: the gap is 15000, lastHeardMs_ becomes 20000, and the silence counts as 200 ms
// rather than 15200.
void LobbyGuest::Woke(std::int64_t nowMs) {
    const std::int64_t gap = lastLookMs_ < 0 ? 0 : nowMs - lastLookMs_;
    lastLookMs_ = std::max(lastLookMs_, nowMs);
    if (gap <= kOwnStallMs) return;
    lastHeardMs_ = std::min(lastHeardMs_ + gap, nowMs);
    startedMs_ = std::min(startedMs_ + gap, nowMs);
    stalledMs_ = gap;
    stallEndedMs_ = nowMs;
}

// The stall explains a loss only for kMachineSilentMs + kLobbyResendMs after it ended. A 12 second
// stall that ended at 50000 is given as the reason up to 61000; later losses get the ordinary
// wording.
bool LobbyGuest::StalledTooLong(std::int64_t nowMs) const {
    return stallEndedMs_ >= 0 && stalledMs_ > kMachineSilentMs && nowMs - stallEndedMs_ <= kMachineSilentMs + kLobbyResendMs;
}

std::string LobbyGuest::StallReason() const {
    return "this machine was stopped for " + std::to_string(stalledMs_ / 1000) +
           " seconds, longer than the host waits for a machine";
}

void LobbyGuest::Handle(const NetEvent& event, std::int64_t nowMs) {
    // The host's disconnect usually follows its refusal or goodbye; ignoring it here keeps the
    // first reason from being overwritten.
    if (state_ == State::Refused || state_ == State::HostGone) return;
    Woke(nowMs);
    switch (event.type) {
        case NetEventType::Connected:
            // A guest connects to one machine only: the host.
            if (hostPeer_ != -1) return;
            hostPeer_ = event.peer;
            // Both clocks start now, so silence is not counted from before the connection and the
            // next hello waits a full kLobbyResendMs.
            lastHeardMs_ = lastSignMs_ = nowMs;
            state_ = State::Joining;
            Send(mine_);
            endpoint_.Flush();
            return;
        case NetEventType::Disconnected:
            // No peer yet means the attempt to connect itself failed, so the endpoint's own reason
            // is preferred when it has one.
            if (hostPeer_ == -1) {
                const std::string why = endpoint_.FailureReason();
                Lose(why.empty() ? "the host could not be reached" : why);
            } else if (event.peer == hostPeer_) {
                Lose(StalledTooLong(nowMs) ? StallReason() : "the host closed the connection");
            }
            return;
        case NetEventType::Received:
            break;
    }
    if (event.peer != hostPeer_) return;
    const PeerRights host{true, 0};
    // A negative time is raised to 0 first, since the cast to unsigned would turn it into a huge
    // one. Only a message the guard accepts counts as hearing from the host below.
    const std::optional<NetMessage> message =
        AcceptFromPeer(guard_, event.data, host, static_cast<std::uint64_t>(std::max<std::int64_t>(nowMs, 0)));
    if (!message) return;
    lastHeardMs_ = nowMs;
    Take(*message, nowMs);
}

void LobbyGuest::Take(const NetMessage& message, std::int64_t nowMs) {
    if (const auto* lobby = std::get_if<LobbyMessage>(&message)) {
        // Guests are machines 1..3 and are there; anything else is not a lobby for this machine.
        const LobbyMachine& me = lobby->machines[static_cast<std::size_t>(lobby->yourMachine)];
        if (lobby->yourMachine == 0 || !me.present) return;
        lobby_ = *lobby;
        if (state_ == State::Joining) state_ = State::InLobby;
        // courseKnown_ makes the first lobby count as a new course even if its hash equals the
        // initial 0.
        if (!courseKnown_ || lobby_.courseHash != courseHash_) NewCourse(lobby_, nowMs);
    } else if (const auto* piece = std::get_if<CoursePieceMessage>(&message)) {
        TakePiece(*piece, nowMs);
    } else if (const auto* refusal = std::get_if<RefusalMessage>(&message)) {
        state_ = State::Refused;
        reason_ = refusal->reason;
    } else if (const auto* start = std::get_if<StartMessage>(&message)) {
        if (state_ != State::InLobby) return;
        start_ = *start;
    } else if (std::holds_alternative<LeaveMessage>(message)) {
        Lose("the host left the game");
    }
}

// Drops everything tied to the earlier course, including a half-finished download, then settles
// holding_ before SayCourseState, which builds its message from it.
void LobbyGuest::NewCourse(const LobbyMessage& lobby, std::int64_t nowMs) {
    courseKnown_ = true;
    courseHash_ = lobby.courseHash;
    receiving_.reset();
    courseRefusal_.clear();
    piecesSinceAck_ = 0;
    // Without a shelf (a lobby alone, as in tests) every course is taken as held.
    if (!shelf_.holds || shelf_.holds(courseHash_, lobby.courseName)) {
        holding_ = CourseHolding::Holds;
    } else {
        holding_ = CourseHolding::Receiving;
        receiving_.emplace(courseHash_);
        askedMs_ = nowMs;
    }
    SayCourseState();
    // Update then waits a full kLobbyResendMs before it repeats this word.
    lastCourseWordMs_ = nowMs;
}

// Wants does double duty: with 0 bytes it asks for the course, and later it tells the host how
// much has arrived.
void LobbyGuest::SayCourseState() {
    CourseStateMessage word;
    word.courseHash = courseHash_;
    switch (holding_) {
        case CourseHolding::Holds: word.state = CourseStateMessage::State::Holds; break;
        case CourseHolding::Lacks: word.state = CourseStateMessage::State::Refused; break;
        default:
            word.state = CourseStateMessage::State::Wants;
            word.receivedBytes = receiving_ ? receiving_->Received() : 0;
            break;
    }
    Send(word);
}

void LobbyGuest::TakePiece(const CoursePieceMessage& piece, std::int64_t nowMs) {
    // A piece of a course the host has since changed from is nothing now.
    if (!receiving_ || piece.courseHash != courseHash_) return;
    const CourseReceiver::Step step = receiving_->Take(piece);
    std::string why;
    // Pieces one to three pass without a word; the fourth reports the total received and sets the
    // count back to 0.
    if (step == CourseReceiver::Step::Going) {
        // The host sends a few pieces ahead of what it hears has arrived.
        if (++piecesSinceAck_ >= 4) {
            piecesSinceAck_ = 0;
            SayCourseState();
        }
        return;
    }
    if (step == CourseReceiver::Step::Broken) {
        why = "the course sent is damaged";
    } else {
        CoursePackage package;
        // An empty why means success all the way through: the check runs first, then the shelf's
        // keep, and a shelf without keep counts as a refusal. Only a course that was kept adds to
        // received_.
        why = CheckReceivedCourse(courseHash_, receiving_->Bytes(), &package);
        if (why.empty() && shelf_.keep) why = shelf_.keep(courseHash_, lobby_.courseName, package);
        else if (why.empty()) why = "the course cannot be kept on this machine";
        if (why.empty()) {
            received_.courses += 1;
            received_.bytes += receiving_->Bytes().size();
            received_.ms += nowMs - askedMs_;
        }
    }
    // The bytes are no longer needed once checked and kept. With the receiver gone, further pieces
    // of this course are ignored at the top.
    receiving_.reset();
    holding_ = why.empty() ? CourseHolding::Holds : CourseHolding::Lacks;
    courseRefusal_ = why;
    SayCourseState();
}

// The maximum keeps an older time from undoing a newer one.
void LobbyGuest::Heard(int peer, std::int64_t nowMs) {
    if (peer == hostPeer_) lastHeardMs_ = std::max(lastHeardMs_, nowMs);
}

void LobbyGuest::Update(std::int64_t nowMs) {
    if (state_ != State::Refused && state_ != State::HostGone) Woke(nowMs);
    switch (state_) {
        case State::Connecting:
            if (nowMs - startedMs_ > kConnectTimeoutMs) Lose("the host could not be reached");
            return;
        case State::Joining:
        case State::InLobby:
            // Silence of exactly kMachineSilentMs is still allowed; one millisecond more loses the
            // host.
            if (nowMs - lastHeardMs_ > kMachineSilentMs) {
                Lose(StalledTooLong(nowMs) ? StallReason()
                                           : "the host has not been heard from for " +
                                                 std::to_string(kMachineSilentMs / 1000) + " seconds");
                return;
            }
            break;
        case State::Refused:
        case State::HostGone:
            return;
    }
    // The hello again is this machine's sign of life: it changes nothing
    // there, unlike a repeated readiness that might answer for a new course.
    if (nowMs - lastSignMs_ >= kLobbyResendMs) {
        Send(mine_);
        lastSignMs_ = nowMs;
    }
    // The host has not taken in what this machine said of its course (it
    // went back to a course it had left, say): it is said again.
    if (state_ == State::InLobby && courseKnown_ && nowMs - lastCourseWordMs_ >= kLobbyResendMs &&
        lobby_.machines[static_cast<std::size_t>(lobby_.yourMachine)].course == CourseHolding::Unknown &&
        (!receiving_ || receiving_->Received() == 0)) {
        // Once bytes have come in, the reports from TakePiece carry the word instead, so this
        // repeats only an unanswered ask or a final Holds or Refused.
        SayCourseState();
        lastCourseWordMs_ = nowMs;
    }
}

void LobbyGuest::Request(const SeatRequestMessage& request) {
    if (state_ == State::InLobby) Send(request);
}

// Taking readiness back needs no course, so false passes whatever holding_ says.
void LobbyGuest::SetReady(bool ready) {
    // Ready to race only on a course this machine holds.
    if (ready && holding_ != CourseHolding::Holds) return;
    if (state_ == State::InLobby) Send(ReadyMessage{ready});
}

void LobbyGuest::Rename(const std::string& name) {
    // Stored even before there is a connection, so the first hello already carries the new name.
    mine_.machineName = name;
    if (state_ == State::Joining || state_ == State::InLobby) Send(mine_);
}

bool LobbyGuest::Ready() const {
    return state_ == State::InLobby && lobby_.machines[static_cast<std::size_t>(lobby_.yourMachine)].ready;
}

std::optional<StartMessage> LobbyGuest::TakeStart() {
    std::optional<StartMessage> start = std::move(start_);
    // Moving from an optional leaves it engaged, so without this reset the same start would be
    // handed out again.
    start_.reset();
    return start;
}

// The goodbye is queued before the disconnect and flushed after it, as the endpoint may close
// right away. A host already gone is told nothing, but the reason still becomes this machine's own
// leaving.
void LobbyGuest::Leave() {
    if (hostPeer_ != -1 && state_ != State::HostGone) {
        Send(LeaveMessage{});
        endpoint_.Disconnect(hostPeer_);
        endpoint_.Flush();
    }
    state_ = State::HostGone;
    reason_ = "left the game";
}

// hostPeer_ keeps its number, so HostPeer still answers after the loss; the state is what stops
// further handling.
void LobbyGuest::Lose(const std::string& reason) {
    if (hostPeer_ != -1) endpoint_.Disconnect(hostPeer_);
    state_ = State::HostGone;
    reason_ = reason;
}

void LobbyGuest::Send(const NetMessage& message) {
    // Before the connection there is nobody to send to, and the message is dropped, not queued.
    if (hostPeer_ == -1) return;
    const std::vector<std::uint8_t> bytes = EncodeNetMessage(message);
    endpoint_.Send(hostPeer_, kReliableChannel, bytes, true);
}
