#include "fuzz_entries.h"

#include <cmath>
#include <sstream>
#include <string_view>

#include "cpu/track_grid.h"
#include "input/key_config_file.h"
#include "lobby_service.h"
#include "net/course_package.h"
#include "net/invite_message.h"
#include "net/peer_guard.h"
#include "platform/model/model_data.h"
#include "race/best_lap_file.h"
#include "race/course_file_reader.h"
#include "race/course_records_file.h"
#include "race/course_rules.h"
#include "replay/frame_codec.h"
#include "replay/ghost_path.h"
#include "replay/replay.h"

namespace {
std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}
}  // namespace

void FuzzCourseFile(const std::uint8_t* data, std::size_t size) {
    const CourseFileContents contents = ReadCourseText(AsText(data, size));
    for (const std::string& name : contents.backgroundNames) (void)IsSafeBackgroundName(name);
    // The rules the loader and the command line check it by.
    for (const CourseProblem& problem : CheckCourse(contents))
        if (problem.line < 0 || problem.what.empty()) __builtin_trap();
}

void FuzzCourseLoad(const std::uint8_t* data, std::size_t size) {
    CourseData course;
    PutCourseShapes(ReadCourseText(AsText(data, size)), course);
    // The walls as the racers search them, round each start spot.
    for (const VectorD& start : course.startPosition) {
        std::size_t found = 0;
        course.walls.ForEachSegmentNear({start.x - 32, start.z - 32, start.x + 32, start.z + 32},
                                        [&](const WallSegment&) { ++found; });
        if (found > course.walls.Segments().size()) __builtin_trap();
    }
    // The computer drivers' grid, and what they ask of it.
    TrackGrid grid;
    grid.Build(course);
    if (grid.Width() < 0 || grid.Width() > 2048 || grid.Height() < 0 || grid.Height() > 2048) __builtin_trap();
    for (const VectorD& start : course.startPosition) {
        const double distance = grid.WallDistanceAt(start.x, start.z);
        if (!(distance >= 0.0) || !std::isfinite(distance)) __builtin_trap();
        (void)grid.OnTrackAt(start.x, start.z);
        (void)grid.SlowAt(start.x, start.z);
        (void)grid.ClearWay(course.startPosition[0].x, course.startPosition[0].z, start.x, start.z, 8.0);
    }
}

void FuzzModelFile(const std::uint8_t* data, std::size_t size) {
    const auto mesh = ParseMqo(AsText(data, size));
    if (!mesh) return;
    // Every index a parsed mesh hands out must be usable.
    for (const MeshFrame& frame : mesh->frames)
        for (const MeshTriangle& triangle : frame.triangles)
            for (int corner : triangle.vertex)
                if (corner < 0 || static_cast<std::size_t>(corner) >= frame.vertices.size()) __builtin_trap();
}

void FuzzKeyConfig(const std::uint8_t* data, std::size_t size) {
    std::istringstream in{std::string(AsText(data, size))};
    const BindingTable table = ParseKeyConfig(in);
    for (const PlayerBindings& player : table) {
        for (int key : player.keys)
            if (key < 0 || key > 255) __builtin_trap();
        for (int button : player.padButtons)
            if (button < 0 || button > 31) __builtin_trap();
    }
}

void FuzzBestLaps(const std::uint8_t* data, std::size_t size) {
    std::istringstream in{std::string(AsText(data, size))};
    int records[3] = {NoTime, NoTime, NoTime};
    ParseBestLaps(in, records);
    // The other records file: what it reads is written back as the same records.
    const CourseRecords kept = ParseCourseRecords(AsText(data, size));
    for (const auto& [hash, lapMs] : kept)
        if (lapMs <= 0 || lapMs >= NoTime) __builtin_trap();
    if (ParseCourseRecords(FormatCourseRecords(kept)) != kept) __builtin_trap();
}

void FuzzNetMessage(const std::uint8_t* data, std::size_t size) {
    PeerGuard guard;
    const std::optional<NetMessage> message =
        AcceptFromPeer(guard, std::span(data, size), PeerRights{true, 0b0101}, 0);
    if (!message) return;
    // Whatever is accepted is within range and goes back out as the same bytes.
    if (const auto* lobby = std::get_if<LobbyMessage>(&*message)) {
        if (!IsCleanText(lobby->courseName) || lobby->courseName.size() > kMaxCourseNameBytes || lobby->laps < kMinLaps ||
            lobby->laps > kMaxLaps)
            __builtin_trap();
        for (const LobbySeat& seat : lobby->seats)
            if (seat.owner < kNoMachine || seat.owner >= kMaxMachines || seat.sushi < 0 || seat.sushi >= kSushiKinds)
                __builtin_trap();
    }
    if (const auto* inputs = std::get_if<InputMessage>(&*message))
        for (const SeatInputs& seat : inputs->seats)
            if (seat.seat != 0 && seat.seat != 2) __builtin_trap();
    if (!DecodeNetMessage(EncodeNetMessage(*message))) __builtin_trap();
}

void FuzzCoursePackage(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    // Read strictly: what reads writes back as the same bytes.
    const std::optional<CoursePackage> package = DecodeCoursePackage(bytes);
    if (package && EncodeCoursePackage(*package) != bytes) __builtin_trap();
    // Checked as the course asked for (its hash), and as another.
    const std::uint64_t hash = package ? HashCourseText(package->courseText) : 0;
    CoursePackage kept;
    const std::string why = CheckReceivedCourse(hash, bytes, &kept);
    if (why.empty() && (!package || kept != *package)) __builtin_trap();
    if (CheckReceivedCourse(hash ^ 1, bytes).empty()) __builtin_trap();
    // The same bytes as pieces of the sizes the input's first bytes give,
    // through a guest's receiver: whole only when every piece fit in order.
    if (size == 0 || size > kMaxCoursePackageBytes) return;
    CourseReceiver receiver(hash);
    std::uint32_t offset = 0;
    CourseReceiver::Step step = CourseReceiver::Step::Going;
    for (std::size_t k = 0; offset < size && step == CourseReceiver::Step::Going; ++k) {
        const std::uint32_t length = std::min<std::uint32_t>(1 + data[k % size] * 16u, static_cast<std::uint32_t>(size) - offset);
        CoursePieceMessage piece{hash, static_cast<std::uint32_t>(size), offset, std::vector<std::uint8_t>(data + offset, data + offset + length)};
        // With an odd first byte, every third piece is out of place, as a peer might send it.
        if ((data[0] & 1) != 0 && k % 3 == 2 && offset > 0) piece.offset -= 1;
        step = receiver.Take(piece);
        offset += length;
        if (step == CourseReceiver::Step::Broken) return;
    }
    if (step == CourseReceiver::Step::Whole && receiver.Bytes() != bytes) __builtin_trap();
}

namespace {
void CheckGhost(bool read, const GhostPath& ghost) {
    if (read && (ghost.points.empty() || ghost.points.size() > kGhostMaxPoints)) __builtin_trap();
}

void CheckReplayReading(const ReplayReading& reading) {
    if (!reading.ok) {
        if (reading.error.empty()) __builtin_trap();
        return;
    }
    // A replay that reads plays to its end, frames a race can take, and
    // writes back as it was read.
    FrameDecoder decoder(reading.replay.frames);
    RaceInputFrame frame;
    for (std::uint32_t i = 0; i < reading.replay.frameCount; ++i)
        if (!decoder.Next(frame) || !IsPlayableFrame(frame)) __builtin_trap();
    const ReplayReading again = DecodeReplay(EncodeReplay(reading.replay));
    if (!again.ok || again.replay.frames != reading.replay.frames || again.replay.hashes != reading.replay.hashes)
        __builtin_trap();
}
}  // namespace

void FuzzReplay(const std::uint8_t* data, std::size_t size) {
    // An input starting with byte 0, 1 or 2 is a payload as a file holds it
    // once inflated: of a replay of format 1 or 2, or of a ghost. Changes to
    // it reach the readers' checks, where changes to a whole file would
    // nearly all end at its zlib stream.
    if (size > 0 && data[0] <= 2) {
        const std::string payload(AsText(data + 1, size - 1));
        if (data[0] == 2) {
            GhostPath ghost;
            CheckGhost(DecodeGhostPayload(payload, ghost), ghost);
        } else {
            CheckReplayReading(DecodeReplayPayload(payload, static_cast<std::uint16_t>(data[0] + 1)));
        }
        return;
    }
    const std::string bytes(AsText(data, size));
    // The ghost files share the replays' framing.
    GhostPath ghost;
    CheckGhost(DecodeGhost(bytes, ghost), ghost);
    CheckReplayReading(DecodeReplay(bytes));
}

namespace {
// The service's sockets, as the fuzzer sees them: nothing goes anywhere.
class NoTransport final : public LobbyTransport {
public:
    void Send(int, const NetAddress&, std::span<const std::uint8_t> bytes) override {
        if (bytes.size() > kMaxInviteMessageBytes) __builtin_trap();
    }
    int OpenRelay(std::uint16_t& port) override {
        port = static_cast<std::uint16_t>(40000 + next_);
        return next_++;
    }
    void CloseRelay(int) override {}

private:
    int next_ = 1;
};
}  // namespace

void FuzzInviteMessage(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (const std::optional<InviteMessage> message = DecodeInviteMessage(bytes))
        if (EncodeInviteMessage(*message) != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) __builtin_trap();
    // The service reads it from a host, from a stranger, and on a relay port.
    static NoTransport transport;
    static std::uint64_t counter = 1;
    static LobbyService service(transport, [] { return counter = counter * 6364136223846793005ull + 1; });
    static std::int64_t now = 0;
    now += 7;
    const NetAddress host{0x0A000002, 5000};
    service.Receive(0, host, EncodeInviteMessage(RegisterMessage{0, host, 1, "host", {}}), now);
    service.Receive(0, host, bytes, now);
    service.Receive(0, NetAddress{0x0A000003, 6000}, bytes, now);
    service.Receive(1, host, bytes, now);
    if (now % 700 == 0) service.Tick(now);
}

bool RunFuzzEntry(const std::string& target, const std::uint8_t* data, std::size_t size) {
    if (target == "course") FuzzCourseFile(data, size);
    else if (target == "courseload") FuzzCourseLoad(data, size);
    else if (target == "model") FuzzModelFile(data, size);
    else if (target == "keyconfig") FuzzKeyConfig(data, size);
    else if (target == "bestlap") FuzzBestLaps(data, size);
    else if (target == "netmessage") FuzzNetMessage(data, size);
    else if (target == "invite") FuzzInviteMessage(data, size);
    else if (target == "replay") FuzzReplay(data, size);
    else if (target == "coursepackage") FuzzCoursePackage(data, size);
    else return false;
    return true;
}
