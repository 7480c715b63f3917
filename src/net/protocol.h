#pragma once
// The messages machines in a network game send each other, besides the
// per-frame inputs: greeting and refusal, the lobby the host keeps, a
// machine's requests for its own seats, readiness, the start of a race,
// state fingerprints to catch a race that went apart, and leaving; and the
// host's course sent in pieces to a guest that lacks it.
// Every decoder is strict: a message that is short, long, out of range or of
// the wrong version is refused whole, and nothing in it is used.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "net/input_message.h"
#include "course/course_data.h"
#include "race/course_list.h"
#include "cpu/seat_driver.h"

// Raised whenever any message changes shape or meaning.
inline constexpr std::uint32_t kProtocolVersion = 6;
inline constexpr int kMaxMachines = 4;  // the host is machine 0
inline constexpr int kNoMachine = -1;
inline constexpr std::size_t kMaxNameBytes = 32;
inline constexpr std::size_t kMaxReasonBytes = 200;
inline constexpr int kMinLaps = 1;
inline constexpr int kMaxLaps = 20;
inline constexpr int kSushiKinds = 4;
// A course's name as the lobby carries it: a file name cut to twenty
// characters of at most four bytes, and the mark that it was cut.
inline constexpr std::size_t kMaxCourseNameBytes = 84;
// One piece of a course being sent: well within a packet.
inline constexpr std::size_t kCoursePieceBytes = 4000;
// A gap this long between two looks at the network is this machine's own
// stall (stopped, suspended, starved of time), not the others' silence: it
// is not held against them.
inline constexpr std::int64_t kOwnStallMs = 500;

// A joining machine introduces itself; the host answers with a lobby or a
// refusal.
struct HelloMessage {
    std::string gameVersion;
    std::uint32_t protocolVersion = kProtocolVersion;
    std::string machineName;
    // A fingerprint of each of the game's own course files, in order.
    std::vector<std::uint64_t> courseHashes;
    bool operator==(const HelloMessage&) const = default;
};

struct RefusalMessage {
    std::string reason;
    bool operator==(const RefusalMessage&) const = default;
};

struct LobbySeat {
    int owner = kNoMachine;  // the machine whose player drives it, or none
    SeatDriver driver = SeatDriver::Player;  // a computer when not Player
    int sushi = 0;
    bool freeSteering = true;
    bool operator==(const LobbySeat&) const = default;
    // In the race: a machine's player or a computer.
    bool Taken() const { return owner != kNoMachine || driver != SeatDriver::Player; }
};

// Whether a machine holds the lobby's course, as the host knows it.
enum class CourseHolding : std::uint8_t {
    Unknown = 0,    // not said yet (just joined, or the course just changed)
    Holds = 1,      // it has the course file
    Receiving = 2,  // the host is sending it
    Lacks = 3,      // it refused what it was sent
};

struct LobbyMachine {
    bool present = false;
    std::string name;
    int pingMs = 0;
    bool ready = false;
    CourseHolding course = CourseHolding::Unknown;
    int receivedPercent = 0;  // of the course being sent to it
    bool operator==(const LobbyMachine&) const = default;
};

// The host's view of the game to come, sent to every machine whenever it
// changes.
struct LobbyMessage {
    int yourMachine = 0;  // which machine the receiver is
    // The course, named by its file's content; its name for machines that
    // do not hold it yet (a game's own course is shown by its own name).
    std::uint64_t courseHash = 0;
    std::string courseName;
    int laps = 7;
    std::array<LobbySeat, kSeatCount> seats{};
    std::array<LobbyMachine, kMaxMachines> machines{};
    bool operator==(const LobbyMessage&) const = default;
};

// A machine asks for a seat, gives one up, or changes its racer. The host
// grants only what concerns the asker's own seats (or free ones to claim).
struct SeatRequestMessage {
    enum class Kind : std::uint8_t { Claim = 0, Release = 1, Choose = 2 };
    Kind kind = Kind::Claim;
    int seat = 0;
    int sushi = 0;
    bool freeSteering = true;
    bool operator==(const SeatRequestMessage&) const = default;
};

struct ReadyMessage {
    bool ready = false;
    bool operator==(const ReadyMessage&) const = default;
};

struct StartMessage {
    std::uint64_t seed = 0;
    std::uint64_t courseHash = 0;
    int laps = 7;
    std::array<LobbySeat, kSeatCount> seats{};
    bool operator==(const StartMessage&) const = default;
};

// The state fingerprint after a confirmed frame.
struct StateHashMessage {
    int frame = 0;
    std::uint64_t hash = 0;
    bool operator==(const StateHashMessage&) const = default;
};

// The host tells everyone that from a frame on the computer drives the seats
// of a machine that left the race.
struct HandOverMessage {
    unsigned seats = 0;  // one bit per seat
    int fromFrame = 0;
    bool operator==(const HandOverMessage&) const = default;
};

// The host tells everyone that a guest's state fingerprint of a frame
// differed from its own: that machine is out of the race (its racers are
// handed to the computer like those of a machine that left).
struct OutOfStepMessage {
    int machine = 1;  // a guest: 1..3
    int frame = 0;
    bool operator==(const OutOfStepMessage&) const = default;
};

// A guest tells the host about the lobby's course: it holds it, it wants it
// sent (and, while it comes, how much has arrived), or it refused what came.
struct CourseStateMessage {
    enum class State : std::uint8_t { Holds = 0, Wants = 1, Refused = 2 };
    std::uint64_t courseHash = 0;
    State state = State::Holds;
    std::uint32_t receivedBytes = 0;
    bool operator==(const CourseStateMessage&) const = default;
};

// A piece of the course the host sends a guest that wants it: the bytes at
// `offset` of the course's package (course_package.h) of `totalBytes`.
struct CoursePieceMessage {
    std::uint64_t courseHash = 0;
    std::uint32_t totalBytes = 0;
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> bytes;
    bool operator==(const CoursePieceMessage&) const = default;
};

struct LeaveMessage {
    bool operator==(const LeaveMessage&) const = default;
};

using NetMessage = std::variant<HelloMessage, RefusalMessage, LobbyMessage, SeatRequestMessage, ReadyMessage,
                                StartMessage, StateHashMessage, HandOverMessage, LeaveMessage, InputMessage,
                                OutOfStepMessage, CourseStateMessage, CoursePieceMessage>;

std::vector<std::uint8_t> EncodeNetMessage(const NetMessage& message);
// Nothing for anything but one well-formed message of this protocol version.
std::optional<NetMessage> DecodeNetMessage(std::span<const std::uint8_t> bytes);

// Why a joining machine cannot play with this one, in words for both
// players; empty when they match.
std::string HelloMismatch(const HelloMessage& mine, const HelloMessage& theirs);

// The most a course's package may hold: the course file and its pictures.
inline constexpr std::uint32_t kMaxCoursePackageBytes = 1024 * 1024;

// A fingerprint of a file's bytes (FNV-1a, 64 bits).
std::uint64_t HashBytes(std::span<const std::uint8_t> bytes);

// Text from the network shown on screen: printable UTF-8 only.
bool IsCleanText(const std::string& text);
