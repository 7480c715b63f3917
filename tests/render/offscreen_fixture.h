#pragma once
// A 960 x 600 offscreen GL screen in a sandbox folder (shown in a window of
// the same size, or of another when a test starts it so), and small helpers
// to make pictures and read pixels back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/sandbox.h"

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// Writes a PNG of one colour (and alpha) into the working folder.
void WriteSolidPng(const std::string& path, int width, int height, Rgba colour);
// The top half of the picture in one colour, the bottom half in another.
void WriteTwoBandPng(const std::string& path, int width, int height, Rgba top, Rgba bottom);

class OffscreenScreen : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The game's 960 x 600 screen in a window of this size (SetUp: the same).
    void StartScreen(int windowWidth, int windowHeight);

    // Reads the back buffer once; Pixel reads from that copy.
    void Capture();
    Rgba Pixel(int x, int y) const;
    // Bounding box of the captured pixels that satisfy the test; false if none.
    template <typename Test>
    bool FindBox(Test test, int* left, int* top, int* right, int* bottom) const {
        *left = width_, *top = height_, *right = -1, *bottom = -1;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (test(Pixel(x, y))) {
                    *left = std::min(*left, x), *right = std::max(*right, x);
                    *top = std::min(*top, y), *bottom = std::max(*bottom, y);
                }
        return *right >= 0;
    }

    Sandbox sandbox_{false};

private:
    std::vector<std::uint8_t> pixels_;
    int width_ = 0, height_ = 0;
};

inline bool IsBright(const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; }
inline bool IsRed(const Rgba& p) { return p.r > 200 && p.g < 60 && p.b < 60; }
inline bool IsGreen(const Rgba& p) { return p.g > 200 && p.r < 60 && p.b < 60; }
inline bool IsBlue(const Rgba& p) { return p.b > 200 && p.r < 60 && p.g < 60; }
