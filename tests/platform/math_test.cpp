/*
 * Checks the double-precision vector and matrix helpers and the random draws. The vector and
 * matrix cases fix the treatment of near-zero lengths and the sign and order of rotations. The
 * random cases share one global source, so they seed it before drawing, and a scripted source
 * stays in force until an empty one replaces it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "platform/math.h"
#include "platform/random.h"

TEST(DoubleMath, LengthAndNormalizeTreatTinyVectorsSpecially) {
    EXPECT_DOUBLE_EQ(VectorLengthD({3, 0, 4}), 5.0);
    EXPECT_EQ(VectorLengthD({2e-4, 0, 2e-4}), 0.0);  // squared length 8e-8 < 1e-7
    // The squared length, 1e-8, is under the same cutoff, and the answer is -1 in every component,
    // not a zero vector.
    const VectorD tiny = VectorNormalizeD({1e-4, 0, 0});
    EXPECT_EQ(tiny.x, -1.0);
    EXPECT_EQ(tiny.y, -1.0);
    EXPECT_EQ(tiny.z, -1.0);
    const VectorD unit = VectorNormalizeD({0, 0, -8});
    EXPECT_DOUBLE_EQ(unit.z, -1.0);
}

TEST(DoubleMath, RotationThenTranslationInRowVectorConvention) {
    const MatrixD r = MatrixRotateYD(std::numbers::pi / 2);
    EXPECT_NEAR(r.m[0][2], -1.0, 1e-15);  // m02 = -sin
    EXPECT_NEAR(r.m[2][0], 1.0, 1e-15);   // m20 = sin
    // A heading h points the model's +x nose along (cos h, 0, -sin h).
    const MatrixD placed = MatrixMultiplyD(r, MatrixTranslateD({100, 0, 50}));
    // The rotation applies first: (10, 0, 0) turns to (0, 0, -10), then moves to (100, 0, 40).
    const VectorD nose = TransformPointD({10, 0, 0}, placed);
    EXPECT_NEAR(nose.x, 100.0, 1e-12);
    EXPECT_NEAR(nose.z, 40.0, 1e-12);
}

TEST(Random, StaysWithinBoundsAndCanBeScripted) {
    SeedRandom(7);
    bool sawZero = false, sawTop = false;
    for (int i = 0; i < 2000; ++i) {
        const int value = RandomUpTo(4);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 4);
        sawZero |= value == 0;
        sawTop |= value == 4;
    }
    EXPECT_TRUE(sawZero && sawTop);
    SetRandomSource([](int n) { return n / 2; });
    EXPECT_EQ(RandomUpTo(30), 15);
    SetRandomSource({});
    EXPECT_EQ(RandomUpTo(0), 0);
}

TEST(Random, WideRangesDrawLikeNarrowOnesWithinInt) {
    // Within int's range the wide draw takes the same numbers from the generator.
    std::vector<std::int64_t> narrow, wide;
    SeedRandom(11);
    for (int n : {0, 1, 30, 1 << 20, 2147483647}) narrow.push_back(RandomUpTo(n));
    // The same seed again, so both lists start from the same generator state.
    SeedRandom(11);
    for (int n : {0, 1, 30, 1 << 20, 2147483647}) wide.push_back(RandomUpTo64(n));
    EXPECT_EQ(narrow, wide);
    EXPECT_EQ(RandomUpTo64(-4294967296LL), 0);
    bool sawPastInt = false;
    for (int i = 0; i < 200; ++i) {
        // About half of this range lies past int's largest value, so 200 draws are plenty to meet
        // it.
        const std::int64_t value = RandomUpTo64(4294967294LL);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 4294967294LL);
        sawPastInt |= value > 2147483647;
    }
    EXPECT_TRUE(sawPastInt);
}
