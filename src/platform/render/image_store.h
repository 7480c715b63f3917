#pragma once
// The live images of the library, for the parts that draw them. Not for game code.
struct StoredImage {
    int width = 0, height = 0;
    unsigned texture = 0;  // 0 when there is no GPU (headless)
    bool opaque = false;   // no texel lets anything through
};

// The image of a live handle, or null (its size is known at once).
const StoredImage* FindImage(int image);
// The same, ready to draw: a picture is decoded and uploaded the first time
// it is drawn. Null also when the picture turns out not to decode.
// texelsPerPixel: how many of the picture's texels this drawing puts on one
// drawable pixel (the smaller of the two axes; 0 when not known), and
// mostTexelsPerPixel the same along the other axis. A large picture only ever
// drawn smaller keeps only the copies that drawing needs, and a screen-sized
// one drawn at its size or larger none of its smaller copies; either is made
// again from its file if it is later drawn so that it needs more.
const StoredImage* FindImageForDrawing(int image, double texelsPerPixel = 0, double mostTexelsPerPixel = 0);
