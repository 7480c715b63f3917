#include <gtest/gtest.h>

#include <memory>

#include "offscreen_fixture.h"
#include "platform/render/graphics.h"
#include "platform/system.h"
#include "platform/model/model.h"
#include "platform/model/model_registry.h"

namespace {
// Corners a, b, c, d counter-clockwise seen from outside; uv (0,1) (0,0) (1,0) (1,1).
void AddQuad(MeshFrame& frame, VectorF a, VectorF b, VectorF c, VectorF d, int material) {
    const int base = static_cast<int>(frame.vertices.size());
    frame.vertices.insert(frame.vertices.end(), {a, b, c, d});
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    for (const int corner : {1, 2}) {
        MeshTriangle triangle;
        const int picks[3] = {0, corner, corner + 1};
        for (int k = 0; k < 3; ++k) {
            triangle.vertex[k] = base + picks[k];
            triangle.uv[k][0] = uv[picks[k]][0];
            triangle.uv[k][1] = uv[picks[k]][1];
        }
        triangle.material = material;
        frame.triangles.push_back(triangle);
    }
}

MeshMaterial Material(float r, float g, float b, const char* texture = "") {
    MeshMaterial material;
    material.colour[0] = r, material.colour[1] = g, material.colour[2] = b;
    material.textureFile = texture;
    return material;
}

// Frame 0: a slab 100 x 100 seen from above, its top (material 1, textured)
// at y = 20 and its bottom (material 2, red) at y = -20. Frame 1: a white
// tile off to the side, hidden in the file.
std::shared_ptr<const MeshData> Slab() {
    auto mesh = std::make_shared<MeshData>();
    mesh->materials = {Material(1, 1, 1), Material(1, 1, 1, "top.png"), Material(1, 0, 0)};
    MeshFrame slab;
    AddQuad(slab, {-50, 20, -50}, {-50, 20, 50}, {50, 20, 50}, {50, 20, -50}, 1);
    // The far side comes last in the buffer, so only the depth test keeps it hidden.
    AddQuad(slab, {-50, -20, 50}, {-50, -20, -50}, {50, -20, -50}, {50, -20, 50}, 2);
    MeshFrame tile;
    tile.visible = false;
    AddQuad(tile, {100, 0, -10}, {100, 0, 10}, {120, 0, 10}, {120, 0, -10}, 0);
    mesh->frames = {slab, tile};
    return mesh;
}

// A white layer over a red one a quarter unit under it, as a topping lies on
// its rice: both tilted and the red one larger, so their corners differ; the
// red comes last in the buffer, so only the depth test keeps it hidden.
std::shared_ptr<const MeshData> TwoLayers() {
    auto mesh = std::make_shared<MeshData>();
    mesh->materials = {Material(1, 1, 1), Material(1, 0, 0)};
    const auto at = [](float x, float z, float under) { return VectorF{x, 10 + 0.2f * x + 0.1f * z - under, z}; };
    MeshFrame layers;
    AddQuad(layers, at(-50, -50, 0), at(-50, 50, 0), at(50, 50, 0), at(50, -50, 0), 0);
    AddQuad(layers, at(-61, -57, 0.25f), at(-61, 63, 0.25f), at(59, 63, 0.25f), at(59, -57, 0.25f), 1);
    mesh->frames = {layers};
    return mesh;
}

void PlaceAt(int model, double x) { SetModelMatrix(model, MatrixTranslateD({x, 0, 0})); }
}  // namespace

class ModelDrawing : public OffscreenScreen {
protected:
    void SetUp() override {
        OffscreenScreen::SetUp();
        if (IsSkipped()) return;
        SetCameraLookAt({0, 520, 0}, {0, 0, 0}, {0, 0, 1});
        model_ = CreateModelFromMesh(Slab());
        if (model_ == -1) GTEST_SKIP() << "the model store cannot register meshes yet";
    }
    int model_ = -1;
};

TEST_F(ModelDrawing, TopHidesTheFarSideAndUntexturedMaterialsShowTheirColour) {
    ASSERT_EQ(DrawModel(model_), 0);
    Capture();
    EXPECT_TRUE(IsBright(Pixel(480, 300)));  // the white top, lit from above
    int left, top, right, bottom;
    ASSERT_TRUE(FindBox(IsBright, &left, &top, &right, &bottom));
    const double half = 50 * 520.0 / 500.0;  // the top is 500 units from the eye
    EXPECT_NEAR(left, 480 - half, 1.5);
    EXPECT_NEAR(right + 1, 480 + half, 1.5);
}

TEST_F(ModelDrawing, TextureOverrideOfADuplicateLeavesTheOriginalAlone) {
    WriteTwoBandPng("Data/Graphic/bands.png", 16, 16, {255, 0, 0, 255}, {0, 0, 255, 255});
    const int bands = LoadImageFile("Data/Graphic/bands.png");
    const int copy = DuplicateModel(model_);
    ASSERT_NE(copy, -1);
    const int texture = GetMaterialTextureIndex(copy, 1);
    ASSERT_NE(texture, -1);
    ASSERT_EQ(SetModelTextureImage(copy, texture, bands, 1), 0);
    PlaceAt(model_, -200);
    PlaceAt(copy, 200);
    DrawModel(model_);
    DrawModel(copy);
    Capture();
    EXPECT_TRUE(IsBright(Pixel(280, 280)));
    EXPECT_TRUE(IsBright(Pixel(280, 320)));
    // The top row of the picture lies towards +z, the top of the screen.
    const double screenX = 480 + 200 * 520.0 / 500.0;
    EXPECT_TRUE(IsRed(Pixel(static_cast<int>(screenX), 280)));
    EXPECT_TRUE(IsBlue(Pixel(static_cast<int>(screenX), 320)));
}

TEST_F(ModelDrawing, HiddenFramesAreNotDrawnUntilShown) {
    DrawModel(model_);
    Capture();
    EXPECT_FALSE(IsBright(Pixel(590, 300)));  // the tile spans screen x 580..600 on the ground
    ASSERT_EQ(SetModelFrameVisible(model_, 1, 1), 0);
    ASSERT_EQ(SetModelFrameVisible(model_, 0, 0), 0);
    ClearScreen(nullptr);
    DrawModel(model_);
    Capture();
    EXPECT_TRUE(IsBright(Pixel(590, 300)));
    EXPECT_FALSE(IsBright(Pixel(480, 300)));
}

TEST_F(ModelDrawing, ModelsPaintOverEarlierDrawingAndDeletedModelsRefuse) {
    DrawRectangle(0, 0, 960, 600, PackColor(0, 0, 255), 1);
    DrawModel(model_);
    DrawRectangle(470, 290, 490, 310, PackColor(0, 255, 0), 1);
    Capture();
    EXPECT_TRUE(IsBright(Pixel(440, 300)));
    EXPECT_TRUE(IsGreen(Pixel(480, 300)));
    EXPECT_TRUE(IsBlue(Pixel(100, 100)));
    ASSERT_EQ(DeleteModel(model_), 0);
    EXPECT_EQ(DrawModel(model_), -1);
}

TEST_F(ModelDrawing, PicturesAndModelsOutliveFullscreenAndResizing) {
    WriteTwoBandPng("Data/Graphic/bands.png", 16, 16, {255, 0, 0, 255}, {0, 0, 255, 255});
    const int bands = LoadImageFile("Data/Graphic/bands.png");
    DrawImageStretched(0, 0, 96, 96, bands, 1);
    DrawModel(model_);
    PresentFrame();

    ChangeWindowMode(0);
    EXPECT_EQ(GetWindowMode(), 0);
    ChangeWindowMode(1);
    EXPECT_EQ(GetWindowMode(), 1);
    // 640 x 500: the screen two thirds of its size, 640 x 400 from row 50.
    ASSERT_EQ(SetWindowClientSize(640, 500), 0);
    ProcessWindowMessages();
    ClearScreen(nullptr);
    DrawImageStretched(0, 0, 96, 96, bands, 1);
    DrawModel(model_);
    PresentFrame();
    Capture();
    EXPECT_TRUE(IsRed(Pixel(30, 60)));
    EXPECT_TRUE(IsBlue(Pixel(30, 105)));
    EXPECT_FALSE(IsRed(Pixel(30, 45)));  // the bar above
    EXPECT_TRUE(IsBright(Pixel(320, 250)));
    const double half = 50 * 520.0 / 500.0 * 2 / 3;
    int left, top, right, bottom;
    ASSERT_TRUE(FindBox(IsBright, &left, &top, &right, &bottom));
    EXPECT_NEAR(left, 320 - half, 1.5);
    EXPECT_NEAR(right + 1, 320 + half, 1.5);
}

TEST_F(ModelDrawing, ASurfaceAFractionOfAUnitUnderAnotherNeverShowsThrough) {
    const int layers = CreateModelFromMesh(TwoLayers());
    ASSERT_NE(layers, -1);
    // Models drawn before it take depth slices of their own.
    for (int i = 0; i < 5; ++i) {
        PlaceAt(model_, -300);
        DrawModel(model_);
    }
    DrawModel(layers);
    Capture();
    int redPixels = 0;
    for (int y = 260; y < 340; ++y)
        for (int x = 440; x < 520; ++x) redPixels += IsRed(Pixel(x, y)) ? 1 : 0;
    EXPECT_EQ(redPixels, 0);
    EXPECT_TRUE(IsBright(Pixel(480, 300)));
}
