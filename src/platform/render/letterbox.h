#pragma once
// Where the game's fixed screen sits in a window of any size: as large as it
// fits at one scale for both axes, centred, the rest left black.

struct Letterbox {
    // The screen's rectangle in the drawable area, in pixels from its top-left.
    int x = 0, y = 0, width = 0, height = 0;
    // Drawable pixels per screen pixel, the same along both axes up to rounding.
    double scale = 1.0;
};

Letterbox FitScreen(int screenWidth, int screenHeight, int areaWidth, int areaHeight);
