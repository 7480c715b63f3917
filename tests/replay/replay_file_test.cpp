// Replay files: frames come back exactly as recorded, and anything damaged,
// cut short, foreign or newer is refused with one clear message.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

#include "platform/files/files.h"
#include "replay/frame_codec.h"
#include "replay/replay.h"
#include "replay_fixture.h"
#include "support/sandbox.h"

namespace {
bool SameFrame(const RaceInputFrame& a, const RaceInputFrame& b) {
    if (a.clockMs != b.clockMs || a.leaveHeld != b.leaveHeld) return false;
    for (int seat = 0; seat < kSeatCount; ++seat) {
        const SeatControls& x = a.seats[seat];
        const SeatControls& y = b.seats[seat];
        if (std::memcmp(x.holdFrames, y.holdFrames, sizeof x.holdFrames) != 0 || x.directionActive != y.directionActive ||
            std::bit_cast<std::uint64_t>(x.directionAngle) != std::bit_cast<std::uint64_t>(y.directionAngle))
            return false;
    }
    return true;
}

// One encoder takes the frames in order and one decoder reads the joined bytes, so whatever a
// frame's coding owes to the frames before it is tested as well. AtEnd is asked after Next gives
// up, so a decoder that stops early fails here and not only in the caller's comparison.
std::vector<RaceInputFrame> RoundTrip(const std::vector<RaceInputFrame>& frames) {
    FrameEncoder encoder;
    encoder.Reset();
    std::string bytes;
    for (const RaceInputFrame& frame : frames) encoder.Append(frame, bytes);
    FrameDecoder decoder(bytes);
    std::vector<RaceInputFrame> back;
    RaceInputFrame frame;
    while (decoder.Next(frame)) back.push_back(frame);
    EXPECT_TRUE(decoder.AtEnd());
    return back;
}

// A replay that DecodeReplay accepts, the base that the other tests damage or extend. Its hashes
// are made-up numbers, as nothing here runs the race. The payload offsets used below depend on the
// five letters of the version text and on there being two hashes, so changing either moves them.
Replay SmallReplay() {
    Replay replay;
    replay.header.gameVersion = "1.1.0";
    replay.header.courseIndex = 2;
    replay.header.courseHash = 0x0123456789ABCDEFull;
    replay.header.laps = 3;
    replay.header.seed = 424242;
    replay.header.seats[0] = {Salmon, false, SeatDriver::Player};
    replay.header.seats[2] = {Octopus, true, SeatDriver::ComStrong};
    const auto frames = RandomRaceInput(3, 150);
    FrameEncoder encoder;
    encoder.Reset();
    for (const RaceInputFrame& frame : frames) encoder.Append(frame, replay.frames);
    // Has to match the number of frames appended above: 149 and 151 are both refused in
    // DamagedFilesAreRefused.
    replay.frameCount = 150;
    // One hash for each full 60 frames: 150 / 60 gives 2.
    replay.hashes = {111, 222};
    replay.finalHash = 333;
    return replay;
}

// Overwrites bytes in place, lowest first, and never grows the string, so at + width must lie
// within it. PutLe(p, 32, 151, 4) writes 0x97, 0, 0, 0 to bytes 32..35. Bits of the value beyond
// the width are dropped.
void PutLe(std::string& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A file around a payload (of the first format unless told otherwise), its
// size field telling the truth unless told otherwise.
std::string FileAround(const std::string& payload, std::uint64_t sizeField, std::uint16_t version = 1) {
    // Ten plain bytes come before the compressed payload: the magic in 0..3, the version in 4..5
    // and the uncompressed size in 6..9. That is why the tests unpack a file from substr(10).
    std::string file = "ZRPL";
    file.append(6, '\0');
    PutLe(file, 4, version, 2);
    PutLe(file, 6, sizeField, 4);
    return file + CompressBytes(payload);
}

// The payload of SmallReplay, for changing one field of it. Offsets: version
// text (1 + 5), course 6, course hash 7..14, laps 15, seed 16..19, seats
// 20..31 (sushi, steering, driver), frame count 32..35, hashes from 36.
std::string SmallPayload() {
    // Taken from the encoder's own output, so the edits below start from a payload that is known
    // to read back.
    const std::string file = EncodeReplay(SmallReplay());
    return *DecompressBytes(file.substr(10), 1 << 20);
}
}  // namespace

// Tests the frame codec alone, without DecodeReplay, because several of these values, such as a
// NaN angle or a negative clock, are refused when a whole file is read. The codec still has to
// carry them unchanged.
TEST(ReplayFrames, ComeBackExactly) {
    std::vector<RaceInputFrame> frames = RandomRaceInput(5, 600);
    // Counts that do not follow from the held bits: held from before the
    // race, a count that jumps, one that restarts without a release.
    frames[0].seats[1].holdFrames[Accelerate] = 57;
    // From 1000000 the count drops to 3 in the next frame with no 0 between them, so neither value
    // is the previous one plus one.
    frames[10].seats[2].holdFrames[Brake] = 1000000;
    frames[11].seats[2].holdFrames[Brake] = 3;
    frames[12].seats[0].holdFrames[Left] = -4;
    // Angles to the bit, odd ones too; a direction flag without its angle.
    frames[20].seats[3].directionAngle = -0.0;
    frames[21].seats[3].directionAngle = std::numeric_limits<double>::quiet_NaN();
    // The smallest double above 0; it would become 0 if the angle passed through a float on its
    // way.
    frames[22].seats[3].directionAngle = std::numeric_limits<double>::denorm_min();
    frames[23].seats[0].directionActive = true;
    frames[23].seats[0].directionAngle = -1.0;
    // The clock standing still, jumping back, leaping forward; the leave key.
    frames[30].clockMs = frames[29].clockMs;
    frames[31].clockMs = 5;
    frames[32].clockMs = std::numeric_limits<int>::max();
    // The step from the largest int to the smallest is -4294967295, which does not fit an int.
    frames[33].clockMs = std::numeric_limits<int>::min();
    frames[40].leaveHeld = true;
    // A count at the largest int held on stays there.
    for (int i = 50; i < 53; ++i) frames[i].seats[1].holdFrames[Up] = std::numeric_limits<int>::max();

    const auto back = RoundTrip(frames);
    // Stops the test on a short result, as the loop below indexes back by the size of frames.
    ASSERT_EQ(back.size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) ASSERT_TRUE(SameFrame(frames[i], back[i])) << "frame " << i;
}

// The bound is 2 * 600 + 8 = 1208 bytes for all four seats together. It can only be met if a hold
// count that goes up by one costs next to nothing, so it guards the size of ordinary replays.
TEST(ReplayFrames, SteadyDrivingTakesAboutTwoBytesAFrame) {
    std::vector<RaceInputFrame> frames(600);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Integer division gives 0, 16, 33, 50 and so on: steps of 16 or 17 ms, the uneven beat of
        // 60 frames a second in whole milliseconds.
        frames[i].clockMs = static_cast<int>(i * 50 / 3);
        for (SeatControls& seat : frames[i].seats) seat.holdFrames[Accelerate] = static_cast<int>(i) + 1;
    }
    FrameEncoder encoder;
    encoder.Reset();
    std::string bytes;
    for (const RaceInputFrame& frame : frames) encoder.Append(frame, bytes);
    EXPECT_LE(bytes.size(), 2 * frames.size() + 8);
}

// The frames are compared as the encoded bytes they are stored in, so this test covers the file
// around them and leaves their content to the ReplayFrames tests.
TEST(ReplayFile, ReadsBackWhatWasWritten) {
    const Replay replay = SmallReplay();
    const ReplayReading reading = DecodeReplay(EncodeReplay(replay));
    ASSERT_TRUE(reading.ok) << reading.error;
    const Replay& back = reading.replay;
    EXPECT_EQ(back.header.gameVersion, "1.1.0");
    EXPECT_EQ(back.header.courseIndex, 2);
    EXPECT_EQ(back.header.courseHash, replay.header.courseHash);
    EXPECT_EQ(back.header.laps, 3u);
    EXPECT_EQ(back.header.seed, 424242u);
    EXPECT_EQ(back.header.seats[0].sushi, Salmon);
    EXPECT_FALSE(back.header.seats[0].freeSteering);
    // SmallReplay never sets seat 1, so this checks that an empty seat comes back as -1, which
    // takes a signed reading of its sushi byte.
    EXPECT_EQ(back.header.seats[1].sushi, -1);
    EXPECT_EQ(back.header.seats[2].driver, SeatDriver::ComStrong);
    EXPECT_EQ(back.frameCount, 150u);
    EXPECT_EQ(back.frames, replay.frames);
    EXPECT_EQ(back.hashes, replay.hashes);
    EXPECT_EQ(back.finalHash, 333u);
}

TEST(ReplayFile, HandOversComeBackAndOnlyThenIsTheNewerFormatWritten) {
    Replay replay = SmallReplay();
    // Without hand-overs the file is the first format, as before them.
    EXPECT_EQ(EncodeReplay(replay).substr(4, 2), std::string("\x01\x00", 2));
    // The second number is a mask with one bit per seat: seat 2 is handed over at frame 40, seats
    // 0 and 1 at frame 90. Frames must go up along the list.
    replay.handOvers = {{40, 0b0100}, {90, 0b0011}};
    const std::string file = EncodeReplay(replay);
    // The length is given because a string made from the plain literal would end before its zero
    // byte.
    EXPECT_EQ(file.substr(4, 2), std::string("\x02\x00", 2));
    const ReplayReading reading = DecodeReplay(file);
    ASSERT_TRUE(reading.ok) << reading.error;
    EXPECT_EQ(reading.replay.handOvers, replay.handOvers);
    EXPECT_EQ(reading.replay.frames, replay.frames);

    // The hand-over list sits after the final hash (36 + 2 hashes + final = 60).
    const std::string payload = *DecompressBytes(file.substr(10), 1 << 20);
    // The list is a count in byte 60, then five bytes for each entry: the frame in four and the
    // seat mask in one. The first entry thus fills 61..65 and the second starts at 66. Frame 150
    // is the first one past the end of 0..149, mask 16 is the bit after seat 3, and a second entry
    // at frame 10 comes before the first at 40.
    const auto edited = [&](std::size_t at, std::uint64_t value, int width) {
        std::string p = payload;
        PutLe(p, at, value, width);
        // The version has to be passed, as FileAround writes format 1 by default and that format
        // has no hand-over list.
        return FileAround(p, p.size(), 2);
    };
    const struct {
        const char* what;
        std::string bytes;
    } damaged[] = {
        {"no hand-overs in a file that says it has them", edited(60, 0, 1)},
        {"more hand-overs than seats", edited(60, 5, 1)},
        {"a hand-over after the last frame", edited(61, 150, 4)},
        {"a hand-over of no seat", edited(65, 0, 1)},
        {"a hand-over of a seat that is not there", edited(65, 16, 1)},
        {"hand-overs out of order", edited(66, 10, 4)},
    };
    for (const auto& c : damaged) {
        const ReplayReading refused = DecodeReplay(c.bytes);
        EXPECT_FALSE(refused.ok) << c.what;
    }
}

// Each case breaks one thing in a file that otherwise reads. Without the ZRPL magic the file is
// called no replay at all, a version above kReplayFormatVersion gets its own message, and the rest
// are reported as damaged.
TEST(ReplayFile, DamagedFilesAreRefused) {
    const std::string good = EncodeReplay(SmallReplay());
    const std::string payload = SmallPayload();
    // Changes one field and compresses the payload anew with its true size, so the compressed data
    // is intact and only a check of the field itself can refuse the file.
    const auto edited = [&](std::size_t at, std::uint64_t value, int width) {
        std::string p = payload;
        PutLe(p, at, value, width);
        return FileAround(p, p.size());
    };
    const std::string damaged = "the replay file is damaged";
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    std::string flipped = good;
    // XOR with a value other than 0 is sure to change the byte, whatever it was. The middle of the
    // file lies beyond the ten header bytes, in the compressed data.
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5A);
    const std::vector<Case> cases = {
        {"empty", "", "not a Zarnetto replay"},
        {"another file", "\x89PNG\r\n\x1a\n and more", "not a Zarnetto replay"},
        {"a key configuration", "0 44 45 17 31 30 32 1 2\n", "not a Zarnetto replay"},
        {"magic only", "ZRPL", damaged},
        {"newer format", FileAround(payload, payload.size(), kReplayFormatVersion + 1),
         "the replay was made by a newer Zarnetto; this one cannot play it"},
        {"format 0", FileAround(payload, payload.size(), 0), damaged},
        {"cut in the compressed data", good.substr(0, good.size() - 7), damaged},
        {"a byte flipped", flipped, damaged},
        {"bytes after the end", good + "extra", damaged},
        {"payload size too small", FileAround(payload, payload.size() - 1), damaged},
        {"payload size too large", FileAround(payload, payload.size() + 1), damaged},
        {"payload size past the limit", FileAround(payload, 0xFFFFFFFFull), damaged},
        {"payload cut short", FileAround(payload.substr(0, 30), 30), damaged},
        {"frames cut short", FileAround(payload.substr(0, payload.size() - 3), payload.size() - 3), damaged},
        {"frames with more after them", FileAround(payload + "\x01", payload.size() + 1), damaged},
        {"version text longer than the file", edited(0, 200, 1), damaged},
        {"no such course", edited(6, 250, 1), damaged},  // past the longest list of courses
        {"no laps", edited(15, 0, 1), damaged},
        {"too many laps", edited(15, 100, 1), damaged},
        {"no such sushi", edited(20, 4, 1), damaged},
        {"no such steering", edited(21, 2, 1), damaged},
        {"no such driver", edited(22, 4, 1), damaged},
        {"nobody seated", [&] {
             std::string p = payload;
             // A seat takes three bytes, so the sushi bytes are 20, 23, 26 and 29. 255 is -1 in
             // one signed byte, the mark of an empty seat.
             for (int seat = 0; seat < kSeatCount; ++seat) PutLe(p, 20 + 3 * seat, 255, 1);
             return FileAround(p, p.size());
         }(),
         damaged},
        {"no frames", edited(32, 0, 4), damaged},
        {"more frames than the stream holds", edited(32, 151, 4), damaged},
        {"fewer frames than the stream holds", edited(32, 149, 4), damaged},
        {"absurd frame count", edited(32, 0xFFFFFFFFull, 4), damaged},
    };
    for (const Case& c : cases) {
        const ReplayReading reading = DecodeReplay(c.bytes);
        EXPECT_FALSE(reading.ok) << c.what;
        EXPECT_EQ(reading.error, c.message) << c.what;
    }
}

// Frames the codec carries but no race can take: a clock below 0 (as when
// it jumps from the largest int to the smallest), hold counts below 0 or
// beyond any real hold, angles that are no number or beyond a turn.
TEST(ReplayFile, FramesARaceCannotTakeAreRefusedAndTheirLimitsRead) {
    constexpr int kMaxInt = std::numeric_limits<int>::max();
    // The limit itself is allowed: a full turn either way reads in the last case, while the next
    // double above it is refused.
    constexpr double kTurn = 2.0 * std::numbers::pi;
    struct Case {
        const char* what;
        std::function<void(std::vector<RaceInputFrame>&)> change;
        bool reads;
    };
    const Case cases[] = {
        {"the clock from the largest int to the smallest",
         [](auto& f) {
             f[40].clockMs = kMaxInt;
             f[41].clockMs = std::numeric_limits<int>::min();
         },
         false},
        {"a clock below 0", [](auto& f) { f[0].clockMs = -1; }, false},
        {"a negative hold count", [](auto& f) { f[10].seats[0].holdFrames[Left] = -4; }, false},
        {"a hold count beyond any hold",
         [](auto& f) { f[10].seats[2].holdFrames[Brake] = kMostHoldFrames + 1; }, false},
        {"a hold counting on past the largest int",
         [](auto& f) {
             for (std::size_t i = 100; i < f.size(); ++i) f[i].seats[0].holdFrames[Accelerate] = kMaxInt;
         },
         false},
        {"an angle that is no number",
         [](auto& f) { f[20].seats[3].directionAngle = std::numeric_limits<double>::quiet_NaN(); }, false},
        {"an infinite angle",
         [](auto& f) { f[20].seats[1].directionAngle = -std::numeric_limits<double>::infinity(); }, false},
        {"a huge angle", [](auto& f) { f[20].seats[0].directionAngle = 1e300; }, false},
        {"an angle just past a turn", [](auto& f) { f[20].seats[0].directionAngle = std::nextafter(kTurn, 10.0); },
         false},
        {"the limits",
         [](auto& f) {
             f[0].clockMs = 0;
             // Put in the last frame, so that no later clock has to step back from the largest
             // int.
             f[149].clockMs = kMaxInt;
             f[30].seats[0].directionAngle = kTurn;
             f[31].seats[0].directionAngle = -kTurn;
             f[32].seats[1].holdFrames[Up] = kMostHoldFrames;
         },
         true},
    };
    for (const Case& c : cases) {
        Replay replay = SmallReplay();
        // The same seed and length as in SmallReplay, so the replay's frame count of 150 still
        // holds and the change is all that differs.
        std::vector<RaceInputFrame> frames = RandomRaceInput(3, 150);
        c.change(frames);
        FrameEncoder encoder;
        encoder.Reset();
        // Append adds to the string; without this the old 150 frames would stay in front, and even
        // the case meant to read would be refused.
        replay.frames.clear();
        for (const RaceInputFrame& frame : frames) encoder.Append(frame, replay.frames);
        const ReplayReading reading = DecodeReplay(EncodeReplay(replay));
        EXPECT_EQ(reading.ok, c.reads) << c.what;
        if (!c.reads) {
            EXPECT_EQ(reading.error, "the replay file is damaged") << c.what;
        }
    }
}

// A save of the last race that fails leaves the last and the one before it
// as they were; a save that works moves the last one aside whole.
TEST(ReplayFile, TheReplayBeforeIsKeptOnlyWhenTheNewOneIsSaved) {
    // The two seeds, 424242 and 7, tell which replay lies in which file. The first save finds
    // nothing to move aside; the second moves the first replay to last-1.zrp.
    TemporaryFolder folder;
    const std::string last = (folder.path / "Replay/last.zrp").string();
    const std::string before = (folder.path / "Replay/last-1.zrp").string();
    const std::string first = EncodeReplay(SmallReplay());
    Replay other = SmallReplay();
    other.header.seed = 7;
    const std::string second = EncodeReplay(other);
    ASSERT_TRUE(WriteReplayFile(last, first, before));
    ASSERT_TRUE(WriteReplayFile(last, second, before));

    // Returning false makes the save fail at that stage, here once the temporary file is written.
    SetSaveFaultHook([](SaveStage stage) { return stage != SaveStage::TemporaryWritten; });
    EXPECT_FALSE(WriteReplayFile(last, "never saved", before));
    // The hook outlives the call it was set for, so it is cleared before anything else saves.
    SetSaveFaultHook({});
    EXPECT_EQ(ReadReplayFile(last).replay.header.seed, 7u);
    EXPECT_EQ(ReadReplayFile(before).replay.header.seed, 424242u);
}

TEST(ReplayFile, MissingFileIsNamed) {
    const ReplayReading reading = ReadReplayFile("no/such/file.zrp");
    EXPECT_FALSE(reading.ok);
    EXPECT_EQ(reading.error, "cannot open no/such/file.zrp");
}
