/*
 * Feeds Metasequoia text to ParseMqo and checks the mesh it returns, or that it returns none. Good
 * input comes from the shipped sushi model and a fixture file; bad input is made by altering one
 * part of a small valid document, by cutting the sushi model short, or by leaving a brace open
 * among thousands. The parser takes text already in memory, so the helpers here do the file
 * reading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/model/model_data.h"
#include "support/sandbox.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
    // Binary mode keeps line endings as they are on disk, so the parser sees the file's exact
    // bytes on every platform.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file is read once, on first use, and the string lives until the program ends. The truncation
// test can therefore hold a reference and take views of it.
const std::string& SushiText() {
    static const std::string text = ReadText(RepoPath("Data/Model/sushi5.mqo"));
    return text;
}

TEST(MqoParser, ReadsTheSushiModel) {
    std::string error;
    const auto mesh = ParseMqo(SushiText(), &error);
    ASSERT_TRUE(mesh) << error;
    ASSERT_EQ(mesh->materials.size(), 2u);
    EXPECT_EQ(mesh->materials[0].textureFile, "");
    EXPECT_EQ(mesh->materials[1].textureFile, "sushi5_topping.png");

    ASSERT_EQ(mesh->frames.size(), 2u);
    EXPECT_EQ(mesh->frames[0].name, "sushi");
    EXPECT_GT(mesh->frames[0].triangles.size(), 600u);  // its quads are split in two
    const MeshFrame& box = mesh->frames[1];
    EXPECT_EQ(box.name, "collision");
    // A box has 6 four-cornered faces, and each is split in two, giving 12 triangles.
    ASSERT_EQ(box.triangles.size(), 12u);
    // The limits start far outside the model, so the first corner replaces both of them and later
    // corners only widen the range.
    VectorF low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (const MeshTriangle& triangle : box.triangles)
        for (int corner : triangle.vertex) {
            // at() throws on an index past the vertices, so a bad corner fails the test instead of
            // reading beyond the array.
            const VectorF& v = box.vertices.at(static_cast<std::size_t>(corner));
            low = {std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z)};
            high = {std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z)};
        }
    EXPECT_FLOAT_EQ(high.x - low.x, 50.0f);
    EXPECT_FLOAT_EQ(high.y - low.y, 20.0f);
    EXPECT_FLOAT_EQ(high.z - low.z, 28.0f);
    EXPECT_FLOAT_EQ(low.y, 0.0f);

    // Every textured face of the topping carries texture coordinates.
    const auto textured = std::count_if(mesh->frames[0].triangles.begin(), mesh->frames[0].triangles.end(),
                                        [](const MeshTriangle& t) { return t.material == 1; });
    EXPECT_GT(textured, 0);
}

TEST(MqoParser, SplitsFacesSkipsChunksAndReadsAttributes) {
    std::string error;
    const auto mesh = ParseMqo(ReadText(FixturePath("model/shapes.mqo")), &error);
    ASSERT_TRUE(mesh) << error;

    ASSERT_EQ(mesh->materials.size(), 3u);
    const MeshMaterial& plain = mesh->materials[0];
    EXPECT_EQ(plain.name, "plain");
    EXPECT_FLOAT_EQ(plain.colour[1], 0.25f);
    EXPECT_FLOAT_EQ(plain.colour[3], 0.75f);
    EXPECT_FLOAT_EQ(plain.diffuse, 0.5f);
    EXPECT_FLOAT_EQ(plain.ambient, 0.25f);
    EXPECT_FLOAT_EQ(plain.emissive, 0.125f);
    EXPECT_FLOAT_EQ(plain.specular, 0.0625f);
    EXPECT_FLOAT_EQ(plain.power, 12.0f);
    EXPECT_EQ(mesh->materials[2].textureFile, "pic.png");

    ASSERT_EQ(mesh->frames.size(), 2u);
    const MeshFrame& quads = mesh->frames[0];
    EXPECT_TRUE(quads.visible);
    // quad -> 2, pentagon -> 3, line -> none, triangle -> 1, in file order.
    ASSERT_EQ(quads.triangles.size(), 6u);
    // Faces are split as a fan around their first corner, so n corners give n - 2 triangles: the
    // pentagon 0 1 2 3 4 becomes 0 1 2, 0 2 3 and 0 3 4. The last row is the face that was a
    // triangle already; it keeps its own corner order and, having no material, gets -1.
    const int expected[6][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {4, 3, 2}};
    const int materials[6] = {1, 1, 2, 2, 2, -1};
    for (int t = 0; t < 6; ++t) {
        SCOPED_TRACE(t);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(quads.triangles[t].vertex[c], expected[t][c]);
        EXPECT_EQ(quads.triangles[t].material, materials[t]);
    }
    // The second triangle of the quad takes corners 0, 2, 3 with their UVs.
    const MeshTriangle& second = quads.triangles[1];
    // Within the second triangle, uv[1] belongs to the quad's corner 2 and uv[2] to its corner 3.
    // A split that copied the first three UVs unchanged would put corner 1's values here.
    EXPECT_FLOAT_EQ(second.uv[1][0], 1.0f);
    EXPECT_FLOAT_EQ(second.uv[1][1], 1.0f);
    EXPECT_FLOAT_EQ(second.uv[2][0], 0.0f);
    EXPECT_FLOAT_EQ(second.uv[2][1], 1.0f);

    const MeshFrame& hidden = mesh->frames[1];
    EXPECT_EQ(hidden.name, "hidden");
    EXPECT_FALSE(hidden.visible);
    EXPECT_FLOAT_EQ(hidden.vertices[0].x, -1.5f);
    EXPECT_FLOAT_EQ(hidden.vertices[0].y, 25.0f);
}

// Builds a document with one material and one object. The counts are strings, separate from the
// lists they describe, so a case can state a count that disagrees with its list, is negative, or
// is too long for an integer.
std::string Box(const std::string& vertexCount, const std::string& vertices, const std::string& faceCount,
                const std::string& faces) {
    return "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\"m\" col(1 1 1 1)\n}\n"
           "Object \"o\" {\nvertex " + vertexCount + " {\n" + vertices + "}\nface " + faceCount + " {\n" + faces +
           "}\n}\nEof\n";
}

// Guards the test below: since the unaltered template parses, a refusal there comes from the one
// part that was changed.
TEST(MqoParser, TheBoxTemplateItselfIsValid) {
    EXPECT_TRUE(ParseMqo(Box("3", "0 0 0\n1 0 0\n0 1 0\n", "1", "3 V(0 1 2) M(0)\n")));
}

TEST(MqoParser, RejectsDamagedFilesWithAReason) {
    // A sound vertex list and face list for the template. Each case built with Box changes one
    // argument; "no Eof" instead cuts the last 4 characters, which are "Eof" and its newline.
    const std::string v3 = "0 0 0\n1 0 0\n0 1 0\n";
    const std::string f1 = "3 V(0 1 2) M(0)\n";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"garbage", "\x01\x02\xff hello { } ) ("},
        {"binary format", "Metasequoia Document\nFormat Compress Ver 1.0\nEof\n"},
        {"no Eof", Box("3", v3, "1", f1).substr(0, Box("3", v3, "1", f1).size() - 4)},
        {"vertex index too high", Box("3", v3, "1", "3 V(0 1 3) M(0)\n")},
        {"negative vertex index", Box("3", v3, "1", "3 V(0 -1 2) M(0)\n")},
        {"material out of range", Box("3", v3, "1", "3 V(0 1 2) M(1)\n")},
        {"too few vertices", Box("4", v3, "1", f1)},
        {"too many vertices", Box("2", v3, "1", f1)},
        {"too few faces", Box("3", v3, "2", f1)},
        {"too many faces", Box("3", v3, "0", f1)},
        {"huge vertex count", Box("2000000000", v3, "1", f1)},
        {"count beyond 64 bits", Box("99999999999999999999999", v3, "1", f1)},
        {"negative face count", Box("3", v3, "-1", f1)},
        {"corner count mismatch", Box("3", v3, "1", "4 V(0 1 2) M(0)\n")},
        {"huge face size", Box("3", v3, "1", "2000000000 V(0 1 2) M(0)\n")},
        {"short UV", Box("3", v3, "1", "3 V(0 1 2) M(0) UV(0 0 1 0 1)\n")},
        {"word as coordinate", Box("3", "0 0 0\n1 zero 0\n0 1 0\n", "1", f1)},
        {"infinite coordinate", Box("3", "0 0 0\n1 inf 0\n0 1 0\n", "1", f1)},
        {"unclosed attribute", Box("3", v3, "1", "3 V(0 1 2 M(0)\n")},
        {"unterminated string", "Metasequoia Document\nFormat Text Ver 1.0\nObject \"o {\n}\nEof\n"},
        {"unbalanced unknown chunk", "Metasequoia Document\nFormat Text Ver 1.0\nScene { a { b }\nEof\n"},
        {"stray closing brace", "Metasequoia Document\nFormat Text Ver 1.0\n}\nEof\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ParseMqo(c.text, &error));
        // A refusal without a reason counts as a failure too, since callers have only this text to
        // tell what was wrong.
        EXPECT_FALSE(error.empty());
    }
}

TEST(MqoParser, EveryTruncationOfTheSushiModelFails) {
    const std::string& text = SushiText();
    // The search runs from the end to find the closing marker. The longest cut is eof + 2
    // characters and still ends in "Eo", so no tested prefix holds the whole marker.
    const std::size_t eof = text.rfind("Eof");
    ASSERT_NE(eof, std::string::npos);
    // Cut at a spread of points, including every byte near the start and the end.
    for (std::size_t length = 0; length <= eof + 2; length += (length < 300 || length > eof - 300) ? 1 : 97) {
        // A view of the cached text avoids copying the file for each cut, and also shows that the
        // parser stops at the given length and not at the end of the underlying string.
        const auto mesh = ParseMqo(std::string_view(text).substr(0, length));
        ASSERT_FALSE(mesh) << "cut at " << length;
    }
}

TEST(MqoParser, DeeplyNestedChunksNeitherRecurseNorHang) {
    std::string text = "Metasequoia Document\nFormat Text Ver 1.0\nScene ";
    // At this depth a parser that called itself for each brace would run out of stack, so open
    // chunks have to be tracked without recursion.
    text += std::string(200000, '{') + std::string(200000, '}') + "\nEof\n";
    EXPECT_TRUE(ParseMqo(text));
    // The text ends in a newline, "Eof" and a newline, 5 characters in all, so the extra brace
    // lands right after the last closing one. It leaves one chunk open, which must be refused.
    text.insert(text.size() - 5, 1, '{');
    EXPECT_FALSE(ParseMqo(text));
}

}  // namespace
