// Inputs on the wire: what goes in comes out, every machine races on the same
// quantised values, and malformed or oversized messages are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "net/input_message.h"

namespace {
SeatControls Pointing(double angle, bool accelerate) {
    SeatControls controls;
    controls.holdFrames[Accelerate] = accelerate ? 12 : 0;
    controls.directionActive = angle >= 0.0;
    controls.directionAngle = angle;
    return controls;
}
}  // namespace

TEST(InputMessage, ControlsSurviveTheTripAndSettleOnOneValue) {
    for (double angle : {-1.0, 0.0, std::numbers::pi / 2, 1.234567, 2 * std::numbers::pi - 1e-9}) {
        const SeatControls sent = Pointing(angle, true);
        const SeatControls arrived = FromWire(ToWire(sent));
        EXPECT_EQ(arrived.holdFrames[Accelerate], 1);
        EXPECT_EQ(arrived.directionActive, sent.directionActive);
        if (sent.directionActive) {
            EXPECT_NEAR(std::remainder(arrived.directionAngle - angle, 2 * std::numbers::pi), 0.0,
                        std::numbers::pi / kWireAngleSteps + 1e-12);
        }
        // The sender races on the same values as everyone else.
        EXPECT_EQ(ToWire(arrived), ToWire(sent));
    }
}

TEST(InputMessage, RunsOfSteadyInputCostAFewBytes) {
    InputMessage message;
    message.senderFrame = 103;
    message.acknowledged = {41, -1, -1, 0};
    SeatInputs steady{2, 100, std::vector<WireControls>(20, ToWire(Pointing(1.0, true)))};
    SeatInputs varied{0, 98, {}};
    for (int i = 0; i < 5; ++i) varied.frames.push_back(ToWire(Pointing(i % 2 ? 2.0 : -1.0, i % 3 == 0)));
    message.seats = {steady, varied};
    const std::vector<std::uint8_t> bytes = EncodeInputMessage(message);
    EXPECT_LE(bytes.size(), 40u);
    const std::optional<InputMessage> decoded = DecodeInputMessage(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->senderFrame, 103);
    EXPECT_EQ(decoded->acknowledged, message.acknowledged);
    ASSERT_EQ(decoded->seats.size(), 2u);
    EXPECT_EQ(decoded->seats[0].seat, 2);
    EXPECT_EQ(decoded->seats[0].firstFrame, 100);
    EXPECT_EQ(decoded->seats[0].frames, steady.frames);
    EXPECT_EQ(decoded->seats[1].frames, varied.frames);
    EXPECT_EQ(decoded->seats[1].firstFrame, 98);
}

TEST(InputMessage, ATurningStickCostsAByteAFrame) {
    // Round and round, through the wrap from the last direction to the first,
    // at the pace of a slow and a quick thumb, and in jumps.
    for (int step : {3, 63, 64, 300, 512}) {
        InputMessage message;
        message.senderFrame = 20000;
        SeatInputs turning{3, 19990, {}};
        for (int i = 0; i < kMaxFramesPerMessage; ++i)
            turning.frames.push_back(WireControls{0x41, static_cast<std::uint16_t>((1000 + i * step) % kWireAngleSteps)});
        // Let go for a moment, then pointing again.
        turning.frames[40] = WireControls{0x01, 0};
        message.seats = {turning};
        const std::vector<std::uint8_t> bytes = EncodeInputMessage(message);
        const std::optional<InputMessage> decoded = DecodeInputMessage(bytes);
        ASSERT_TRUE(decoded) << step;
        EXPECT_EQ(decoded->seats[0].frames, turning.frames) << step;
        EXPECT_EQ(decoded->seats[0].firstFrame, 19990);
        if (step < 64) {
            EXPECT_LE(bytes.size(), 16u + kMaxFramesPerMessage) << step;
        }
    }
}

TEST(InputMessage, AKeyFlickedEveryFrameCostsTwoBytesAFrame) {
    // Accelerate tapped on and off while the stick turns now slowly, now
    // quickly, now not at all, and let go for a frame.
    InputMessage message;
    message.senderFrame = 500;
    SeatInputs flicking{1, 480, {}};
    for (int i = 0; i < 40; ++i) {
        const int turn = i < 10 ? 2 * i : i < 20 ? 20 + 60 * (i - 10) : 620;
        flicking.frames.push_back(WireControls{static_cast<std::uint8_t>(0x40 | (i % 2)),
                                               static_cast<std::uint16_t>(turn % kWireAngleSteps)});
    }
    flicking.frames[25] = WireControls{0x01, 0};
    message.seats = {flicking};
    const std::vector<std::uint8_t> bytes = EncodeInputMessage(message);
    const std::optional<InputMessage> decoded = DecodeInputMessage(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->seats[0].frames, flicking.frames);
    EXPECT_LE(bytes.size(), 12u + 2 * flicking.frames.size());
}

TEST(InputMessage, MalformedMessagesAreRefused) {
    InputMessage message;
    message.seats = {SeatInputs{1, 5, std::vector<WireControls>(3, ToWire(Pointing(0.5, false)))}};
    const std::vector<std::uint8_t> good = EncodeInputMessage(message);
    ASSERT_TRUE(DecodeInputMessage(good));

    // Every cut short, and one byte too many.
    for (std::size_t length = 0; length < good.size(); ++length)
        EXPECT_FALSE(DecodeInputMessage(std::span(good).first(length))) << length;
    std::vector<std::uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_FALSE(DecodeInputMessage(longer));

    struct Damage {
        const char* name;
        std::size_t at;
        std::uint8_t value;
    };
    // Layout: kind, sender frame, acknowledged seats, seat count, seat and
    // runs, first frame, held, length, turn (2).
    ASSERT_EQ(good.size(), 10u);
    for (const Damage& damage : {Damage{"kind", 0, 0x00}, Damage{"acknowledged seats", 2, 0x10},
                                 Damage{"seat count", 3, 5}, Damage{"run count", 4, 1 | (1 << 2)},
                                 Damage{"frame before the first", 5, 11}, Damage{"a step with nothing before", 6, 0x81},
                                 Damage{"empty run", 7, 0}, Damage{"long run", 7, 65},
                                 Damage{"turn runs on", 9, 0x80}, Damage{"turn past half a turn", 9, 0x7F}}) {
        std::vector<std::uint8_t> bad = good;
        bad[damage.at] = damage.value;
        EXPECT_FALSE(DecodeInputMessage(bad)) << damage.name;
    }
    // A one-frame turn for a seat that points nowhere; the same frame
    // written as a run of one is fine.
    const std::vector<std::uint8_t> turnWithoutDirection = {kInputMessageKind, 0, 0, 1, 0, 0, 0x01, 0x80};
    EXPECT_FALSE(DecodeInputMessage(turnWithoutDirection));
    const std::vector<std::uint8_t> heldWithoutDirection = {kInputMessageKind, 0, 0, 1, 0, 0, 0x01, 0x01};
    EXPECT_TRUE(DecodeInputMessage(heldWithoutDirection));
    // A number longer than five bytes.
    const std::vector<std::uint8_t> endless = {kInputMessageKind, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0};
    EXPECT_FALSE(DecodeInputMessage(endless));

    InputMessage twice;
    twice.seats = {SeatInputs{1, 0, {WireControls{}}}, SeatInputs{1, 0, {WireControls{}}}};
    EXPECT_FALSE(DecodeInputMessage(EncodeInputMessage(twice)));
    InputMessage tooMany;
    tooMany.seats = {SeatInputs{0, 0, std::vector<WireControls>(kMaxFramesPerMessage + 1)}};
    EXPECT_FALSE(DecodeInputMessage(EncodeInputMessage(tooMany)));
}
