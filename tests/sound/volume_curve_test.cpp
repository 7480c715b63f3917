/*
 * Checks VolumeToGain, which turns a volume from 0 to 255 into a linear gain, against a curve of
 * 50 * log10(volume / 255) decibels: 126 gives about -15.31 dB.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/sound.h"

namespace {
struct VolumeCase {
    int volume;
    double decibels;  // attenuation the game's sound table is tuned for
};

TEST(VolumeCurve, FollowsFiftyLogTenDecibels) {
    const VolumeCase cases[] = {{255, 0.0}, {180, -7.56}, {150, -11.52}, {126, -15.31}, {100, -20.33}};
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.volume);
        EXPECT_NEAR(20 * std::log10(VolumeToGain(c.volume)), c.decibels, 0.01);
    }
}

// Zero has no finite decibel value, so these cases compare the gain itself.
TEST(VolumeCurve, SilentAtZeroAndClampedOutsideTheScale) {
    EXPECT_EQ(VolumeToGain(0), 0.0);
    EXPECT_EQ(VolumeToGain(-40), 0.0);
    EXPECT_EQ(VolumeToGain(255), 1.0);
    EXPECT_EQ(VolumeToGain(1000), 1.0);
}
}  // namespace
