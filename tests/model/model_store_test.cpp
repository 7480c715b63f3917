/*
 * Runs the model store through its public calls: models come from a file, a ready-made mesh or
 * another model, and the integer handles they return are then used to change and read them. The
 * mesh is shared between duplicates, while matrix, frame visibility and texture images belong to
 * each handle. The fixture starts the library headless with call logging on for each test and ends
 * it afterwards, so no model carries over from one test to the next.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/call_log.h"
#include "platform/render/graphics.h"
#include "platform/model/model.h"
#include "platform/model/model_registry.h"
#include "platform/system.h"
#include "support/sandbox.h"

namespace {

// A mesh with two frames (the second hidden) and two materials, the second
// textured.
std::shared_ptr<const MeshData> TwoFrameMesh() {
    auto mesh = std::make_shared<MeshData>();
    mesh->materials.resize(2);
    mesh->materials[1].textureFile = "t.png";
    // Visibility set in the mesh is only the starting state. A model made from it holds its own
    // flags, which the duplication test changes without touching this data.
    mesh->frames.resize(2);
    mesh->frames[1].visible = false;
    return mesh;
}

class ModelStore : public ::testing::Test {
protected:
    // The backend is chosen before the library starts, and logging is switched on after. The test
    // that restarts the library itself keeps the same order.
    void SetUp() override {
        SetBackend(Backend::Headless);
        StartLibrary();
        SetCallLogging(true);
    }
    void TearDown() override { EndLibrary(); }
    Sandbox sandbox_;
};

TEST_F(ModelStore, LoadsTheSushiModelWithItsTexture) {
    const int model = LoadModelFile("Data/Model/sushi5.mqo");
    ASSERT_NE(model, -1);
    const MeshData* mesh = ModelMesh(model);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->frames.size(), 2u);
    // The texture index counts textured materials, not materials. Material 0 has no texture and
    // gives -1, material 1 is the first textured one and gives 0, and material 2 is past the end
    // and gives -1.
    EXPECT_EQ(GetMaterialTextureIndex(model, 0), -1);
    EXPECT_EQ(GetMaterialTextureIndex(model, 1), 0);
    EXPECT_EQ(GetMaterialTextureIndex(model, 2), -1);
    EXPECT_TRUE(IsModelFrameVisible(model, 0));
    EXPECT_TRUE(IsModelFrameVisible(model, 1));
    const int texture = ModelTextureImage(model, 0);
    int width = 0, height = 0;
    ASSERT_EQ(GetImageSize(texture, &width, &height), 0);
    EXPECT_GT(width, 0);

    // The texture goes with the last model that uses it.
    const int copy = DuplicateModel(model);
    EXPECT_EQ(ModelTextureImage(copy, 0), texture);
    // Deleting the first of two users must leave the image alive. Only when the copy goes too does
    // GetImageSize fail with -1.
    EXPECT_EQ(DeleteModel(model), 0);
    EXPECT_EQ(ModelMesh(model), nullptr);
    EXPECT_EQ(GetImageSize(texture, &width, &height), 0);
    EXPECT_EQ(DeleteModel(copy), 0);
    EXPECT_EQ(GetImageSize(texture, &width, &height), -1);
}

TEST_F(ModelStore, MissingOrDamagedFilesGiveNoModel) {
    // The object's brace is never closed and there is no Eof, so the parser refuses the text.
    sandbox_.WriteFile("Data/Broken/broken.mqo", "Metasequoia Document\nFormat Text Ver 1.0\nObject \"o\" {\n");
    EXPECT_EQ(LoadModelFile("Data/Model/nothing.mqo"), -1);
    EXPECT_EQ(LoadModelFile("Data/Broken/broken.mqo"), -1);
}

TEST_F(ModelStore, DuplicatesKeepTheirOwnStateAndShareTheMesh) {
    const int original = CreateModelFromMesh(TwoFrameMesh());
    ASSERT_NE(original, -1);
    // Hiding frame 0 makes the original differ from its mesh, so the copy shows whether state
    // comes from the source model or from the mesh.
    ASSERT_EQ(SetModelFrameVisible(original, 0, 0), 0);
    const int copy = DuplicateModel(original);
    ASSERT_NE(copy, -1);
    EXPECT_NE(copy, original);
    EXPECT_EQ(ModelMesh(copy), ModelMesh(original));
    // Visibility is copied from the source at the time of duplication.
    EXPECT_FALSE(IsModelFrameVisible(copy, 0));
    EXPECT_FALSE(IsModelFrameVisible(copy, 1));

    EXPECT_EQ(SetModelMatrix(copy, MatrixTranslateD({1, 2, 3})), 0);
    EXPECT_EQ(SetModelFrameVisible(copy, 1, 1), 0);
    // Material 1 is the only textured one, so its texture index is 0, the slot read back below.
    // The image handle 42 is stored as given.
    EXPECT_EQ(SetModelTextureImage(copy, GetMaterialTextureIndex(copy, 1), 42, 1), 0);

    // Row 3 holds the translation, so m[3][1] is the y of {1, 2, 3}, which is 2. The original
    // still has its identity matrix.
    EXPECT_DOUBLE_EQ(ModelMatrix(copy)->m[3][1], 2.0);
    EXPECT_DOUBLE_EQ(ModelMatrix(original)->m[3][1], 0.0);
    EXPECT_DOUBLE_EQ(ModelMatrix(original)->m[1][1], 1.0);
    EXPECT_TRUE(IsModelFrameVisible(copy, 1));
    EXPECT_FALSE(IsModelFrameVisible(original, 1));
    EXPECT_EQ(ModelTextureImage(copy, 0), 42);
    EXPECT_EQ(ModelTextureImage(original, 0), -1);

    // The copy outlives its source.
    EXPECT_EQ(DeleteModel(original), 0);
    EXPECT_EQ(ModelMesh(copy)->frames.size(), 2u);
    EXPECT_EQ(DeleteModel(copy), 0);
    EXPECT_EQ(DeleteModel(copy), -1);
    // Handles are not handed out again.
    const int next = CreateModelFromMesh(TwoFrameMesh());
    EXPECT_NE(next, original);
    EXPECT_NE(next, copy);
}

TEST_F(ModelStore, InvalidHandlesAndIndicesAreRejected) {
    const int model = CreateModelFromMesh(TwoFrameMesh());
    // One handle below the range, one just past the newest model, and one far beyond both.
    for (int bad : {-1, model + 1, 1 << 30}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(DuplicateModel(bad), -1);
        EXPECT_EQ(DeleteModel(bad), -1);
        EXPECT_EQ(SetModelMatrix(bad, MatrixIdentityD()), -1);
        EXPECT_EQ(SetModelFrameVisible(bad, 0, 1), -1);
        EXPECT_EQ(GetMaterialTextureIndex(bad, 1), -1);
        EXPECT_EQ(SetModelTextureImage(bad, 0, 3, 1), -1);
        EXPECT_EQ(ModelMesh(bad), nullptr);
        EXPECT_EQ(ModelMatrix(bad), nullptr);
        EXPECT_FALSE(IsModelFrameVisible(bad, 0));
        EXPECT_EQ(ModelTextureImage(bad, 0), -1);
    }
    // The mesh has frames 0 and 1 and a single texture slot, 0, so 2 and -1 are bad frames and 1
    // is a bad slot.
    EXPECT_EQ(SetModelFrameVisible(model, 2, 1), -1);
    EXPECT_EQ(SetModelFrameVisible(model, -1, 1), -1);
    EXPECT_EQ(SetModelTextureImage(model, 1, 3, 1), -1);
    EXPECT_EQ(GetMaterialTextureIndex(model, -1), -1);
    EXPECT_EQ(CreateModelFromMesh(nullptr), -1);
}

TEST_F(ModelStore, ChangesAreLoggedWithTheirArguments) {
    const int model = CreateModelFromMesh(TwoFrameMesh());
    // Drops whatever was logged so far, so that the three changes below are calls 0 to 2.
    ClearCallLog();
    SetModelFrameVisible(model, 1, 0);
    SetModelTextureImage(model, 0, 7, 1);
    SetModelMatrix(model, MatrixTranslateD({4, 5, 6}));
    const auto& calls = CurrentFrameCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].name, "SetModelFrameVisible");
    EXPECT_EQ(calls[0].args, (std::vector<double>{double(model), 1, 0}));
    EXPECT_EQ(calls[1].name, "SetModelTextureImage");
    EXPECT_EQ(calls[1].args, (std::vector<double>{double(model), 0, 7, 1}));
    EXPECT_EQ(calls[2].name, "SetModelMatrix");
    // The handle comes first, then the 16 matrix elements row by row. Row 3, column 0 is therefore
    // argument 1 + 3 * 4 + 0 = 13, the x of the translation.
    ASSERT_EQ(calls[2].args.size(), 17u);
    EXPECT_EQ(calls[2].args[13], 4.0);  // fourth row: the translation
}

TEST_F(ModelStore, EndingTheLibraryReleasesEveryModel) {
    const int model = CreateModelFromMesh(TwoFrameMesh());
    const int copy = DuplicateModel(model);
    EndLibrary();
    EXPECT_EQ(ModelMesh(model), nullptr);
    EXPECT_EQ(ModelMesh(copy), nullptr);
    // The library is started again so that TearDown has a running one to end.
    SetBackend(Backend::Headless);
    StartLibrary();
}

}  // namespace
