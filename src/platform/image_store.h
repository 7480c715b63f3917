#pragma once
// The live images of the library, for the parts that draw them. Not for game code.
struct StoredImage {
    int width = 0, height = 0;
    unsigned texture = 0;  // 0 when there is no GPU (headless)
    bool opaque = false;   // no texel lets anything through
};

// The image of a live handle, or null.
const StoredImage* FindImage(int image);
