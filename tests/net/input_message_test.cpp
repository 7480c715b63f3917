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
            EXPECT_NEAR(std::remainder(arrived.directionAngle - angle, 2 * std::numbers::pi), 0.0, 1e-4);
        }
        // The sender races on the same values as everyone else.
        EXPECT_EQ(ToWire(arrived), ToWire(sent));
    }
}

TEST(InputMessage, RunsOfSteadyInputCostAFewBytes) {
    InputMessage message;
    message.acknowledgedFrame = 41;
    SeatInputs steady{2, 100, std::vector<WireControls>(20, ToWire(Pointing(1.0, true)))};
    SeatInputs varied{0, 98, {}};
    for (int i = 0; i < 5; ++i) varied.frames.push_back(ToWire(Pointing(i % 2 ? 2.0 : -1.0, i % 3 == 0)));
    message.seats = {steady, varied};
    const std::vector<std::uint8_t> bytes = EncodeInputMessage(message);
    EXPECT_LE(bytes.size(), 40u);
    const std::optional<InputMessage> decoded = DecodeInputMessage(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->acknowledgedFrame, 41);
    ASSERT_EQ(decoded->seats.size(), 2u);
    EXPECT_EQ(decoded->seats[0].seat, 2);
    EXPECT_EQ(decoded->seats[0].firstFrame, 100);
    EXPECT_EQ(decoded->seats[0].frames, steady.frames);
    EXPECT_EQ(decoded->seats[1].frames, varied.frames);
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
    // Layout: kind, ack(4), seat count, seat, first frame(4), runs, length, held, angle(2).
    for (const Damage& damage : {Damage{"kind", 0, 0x00}, Damage{"seat count", 5, 5}, Damage{"seat", 6, 4},
                                 Damage{"run count", 11, 65}, Damage{"zero run", 12, 0}, Damage{"long run", 12, 65},
                                 Damage{"held bits", 13, 0xFF}}) {
        std::vector<std::uint8_t> bad = good;
        bad[damage.at] = damage.value;
        EXPECT_FALSE(DecodeInputMessage(bad)) << damage.name;
    }

    InputMessage twice;
    twice.seats = {SeatInputs{1, 0, {WireControls{}}}, SeatInputs{1, 0, {WireControls{}}}};
    EXPECT_FALSE(DecodeInputMessage(EncodeInputMessage(twice)));
    InputMessage tooMany;
    tooMany.seats = {SeatInputs{0, 0, std::vector<WireControls>(kMaxFramesPerMessage + 1)}};
    EXPECT_FALSE(DecodeInputMessage(EncodeInputMessage(tooMany)));
}
