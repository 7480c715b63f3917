#include "fuzz_entries.h"

#include <sstream>
#include <string_view>

#include "input/key_config_file.h"
#include "net/peer_guard.h"
#include "platform/model/model_data.h"
#include "race/best_lap_file.h"
#include "race/course_file_reader.h"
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
}

void FuzzNetMessage(const std::uint8_t* data, std::size_t size) {
    PeerGuard guard;
    const std::optional<NetMessage> message =
        AcceptFromPeer(guard, std::span(data, size), PeerRights{true, 0b0101}, 0);
    if (!message) return;
    // Whatever is accepted is within range and goes back out as the same bytes.
    if (const auto* lobby = std::get_if<LobbyMessage>(&*message)) {
        if (lobby->course < 0 || lobby->course >= kCourseCount || lobby->laps < kMinLaps || lobby->laps > kMaxLaps)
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

void FuzzReplay(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(AsText(data, size));
    // The ghost files share the replays' framing.
    GhostPath ghost;
    if (DecodeGhost(bytes, ghost) && (ghost.points.empty() || ghost.points.size() > kGhostMaxPoints)) __builtin_trap();
    const ReplayReading reading = DecodeReplay(bytes);
    if (!reading.ok) {
        if (reading.error.empty()) __builtin_trap();
        return;
    }
    // A replay that reads plays to its end, and writes back as it was read.
    FrameDecoder decoder(reading.replay.frames);
    RaceInputFrame frame;
    for (std::uint32_t i = 0; i < reading.replay.frameCount; ++i)
        if (!decoder.Next(frame)) __builtin_trap();
    const ReplayReading again = DecodeReplay(EncodeReplay(reading.replay));
    if (!again.ok || again.replay.frames != reading.replay.frames || again.replay.hashes != reading.replay.hashes)
        __builtin_trap();
}

bool RunFuzzEntry(const std::string& target, const std::uint8_t* data, std::size_t size) {
    if (target == "course") FuzzCourseFile(data, size);
    else if (target == "model") FuzzModelFile(data, size);
    else if (target == "keyconfig") FuzzKeyConfig(data, size);
    else if (target == "bestlap") FuzzBestLaps(data, size);
    else if (target == "netmessage") FuzzNetMessage(data, size);
    else if (target == "replay") FuzzReplay(data, size);
    else return false;
    return true;
}
