// Reading the game's data: each course file, the racers' model, the check
// of every picture at load.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_world.h"
#include "cpu/track_grid.h"
#include "platform/model/model.h"
#include "platform/model/model_data.h"
#include "platform/render/graphics.h"
#include "platform/render/png_check.h"
#include "race/course.h"
#include "race/course_file_reader.h"
#include "race/course_picture.h"
#include "race/course_rules.h"

namespace {
constexpr const char* kModelPath = "Data/Model/sushi5.mqo";

std::string ReadText(const std::string& relative) {
    std::ifstream in(std::string(ZARNETTO_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_ReadCourseText(benchmark::State& state) {
    const std::string text = ReadText(kShippedCourses[state.range(0)].file);
    for (auto _ : state) benchmark::DoNotOptimize(ReadCourseText(text));
    state.SetLabel(kShippedCourses[state.range(0)].file);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A player's course without a picture of its own is drawn from its shapes
// (the race's ground and the course page's framed picture), once, at the
// start of the first run that finds it; here each of the game's courses.
void BM_DrawCoursePicture(benchmark::State& state) {
    const std::string text = ReadText(kShippedCourses[state.range(0)].file);
    CourseData course;
    PutCourseShapes(ReadCourseText(text), course);
    for (auto _ : state) benchmark::DoNotOptimize(DrawCourse(course).picture.data());
    state.SetLabel(kShippedCourses[state.range(0)].file);
}

// A course file of one zig-zag outline of long walls (about 4 bytes a
// point), read and put into the wall grid and the computer drivers' track
// grid, as the start-up and a race's start do. Such a file is damaged: the
// figures show its cost stays in proportion to its size.
void BM_LoadZigZagCourse(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    std::string text = "a.png -1 " + std::to_string(points);
    for (int i = 0; i < points; ++i) text += " " + std::to_string(i % 2 ? 600 : 0) + " " + std::to_string(i / 2);
    text += " -1  0 0 0 9 9 -1  0 5 5 0 -1  -1  -1";
    for (auto _ : state) {
        CourseData course;
        PutCourseShapes(ReadCourseText(text), course);
        TrackGrid grid;
        grid.Build(course);
        benchmark::DoNotOptimize(grid.Width());
    }
    state.counters["file_bytes"] = static_cast<double>(text.size());
}

// The computer drivers' grid of a course whose slow zone is one strip of
// triangles each over the whole course (8000 units square, the largest grid).
void BM_TrackGridOfOverlappingSlowZones(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    std::string text = "a.png -1 4 0 0 8000 0 8000 8000 0 8000 -1 -1 0 100 100 0 -1 -1 " + std::to_string(points);
    for (int i = 0; i < points; ++i) {
        const bool right = i % 2 == 1, top = i % 4 == 0 || i % 4 == 3;
        text += right ? " 8000" : " 0";
        text += top ? " 8000" : " 0";
    }
    text += " -1";
    CourseData course;
    PutCourseShapes(ReadCourseText(text), course);
    for (auto _ : state) {
        TrackGrid grid;
        grid.Build(course);
        benchmark::DoNotOptimize(grid.Width());
    }
    state.counters["triangles"] = static_cast<double>(course.slowZones.empty() ? 0 : course.slowZones[0].size() - 2);
}

// The rules a course is loaded by, over each shipped course file.
void BM_CheckCourse(benchmark::State& state) {
    const CourseFileContents contents = ReadCourseText(ReadText(kShippedCourses[state.range(0)].file));
    for (auto _ : state) benchmark::DoNotOptimize(CheckCourse(contents));
    state.SetLabel(kShippedCourses[state.range(0)].file);
}

// The rules over a large sound course: a ring between two round walls of
// the given number of points in all, with the most gates that are checked,
// each across the ring. The cost grows with the points times the gates.
void BM_CheckLargeCourse(benchmark::State& state) {
    const int points = static_cast<int>(state.range(0));
    constexpr double kOuter = 200000.0, kInner = 100000.0, kTurn = 6.283185307179586;
    std::string text = "a.png -1";
    for (const double radius : {kOuter, kInner}) {
        text += " " + std::to_string(points / 2);
        for (int i = 0; i < points / 2; ++i) {
            // The island winds the other way, as it pushes outwards.
            const double angle = (radius == kOuter ? 1 : -1) * kTurn * i / (points / 2);
            text += " " + std::to_string(std::lround(radius * std::cos(angle))) + " " +
                    std::to_string(std::lround(radius * std::sin(angle)));
        }
    }
    text += " -1";
    for (std::size_t g = 0; g < kMostGates; ++g) {
        const double angle = kTurn * (static_cast<double>(g) + 0.5) / kMostGates;
        text += " " + std::to_string(g) + " " + std::to_string(std::lround((kInner - 100) * std::cos(angle))) + " " +
                std::to_string(std::lround((kInner - 100) * std::sin(angle))) + " " +
                std::to_string(std::lround((kOuter + 100) * std::cos(angle))) + " " +
                std::to_string(std::lround((kOuter + 100) * std::sin(angle)));
    }
    text += " -1  0 150000 0 90  1 150000 100 90  2 150000 -100 90  3 150000 200 90  -1  -1  -1";
    const CourseFileContents contents = ReadCourseText(text);
    std::size_t problems = 0;
    for (auto _ : state) problems = CheckCourse(contents).size();
    state.counters["file_bytes"] = static_cast<double>(text.size());
    state.counters["problems"] = static_cast<double>(problems);
}

void BM_ParseMqo(benchmark::State& state) {
    const std::string text = ReadText(kModelPath);
    for (auto _ : state) benchmark::DoNotOptimize(ParseMqo(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The whole load: file, parse, textures, collision set-up (headless: no GPU upload).
void BM_LoadModelFile(benchmark::State& state) {
    BenchWorld world(Backend::Headless);
    for (auto _ : state) {
        const int model = LoadModelFile(kModelPath);
        if (model == -1) return state.SkipWithError("the model did not load");
        state.PauseTiming();
        DeleteModel(model);
        state.ResumeTiming();
    }
}
// What loading the pictures costs beyond reading them: chunks, checksums and
// inflating the pixels of every PNG the game ships.
void BM_CheckGamePictures(benchmark::State& state) {
    std::vector<std::vector<std::uint8_t>> pictures;
    std::int64_t pixelBytes = 0;
    for (const char* folder : {"Data/Graphic", "Data/Model"}) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZARNETTO_SOURCE_DIR) + "/" + folder)) {
            if (entry.path().extension() != ".png") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            pictures.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    for (auto _ : state) {
        pixelBytes = 0;
        for (const auto& picture : pictures) {
            int width = 0, height = 0;
            if (!CheckPng(picture, &width, &height)) return state.SkipWithError("a shipped picture fails its check");
            pixelBytes += std::int64_t{width} * height;
        }
    }
    state.SetLabel(std::to_string(pictures.size()) + " pictures, " + std::to_string(pixelBytes / 1000) + "k pixels");
}

// Every picture the game ships loaded as the game loads it with a GPU (what
// start-up pays), and then drawn once (what they cost in all: the race's and
// menus' pictures all come to be drawn).
void BM_LoadAndDrawGamePictures(benchmark::State& state) {
    const bool drawn = state.range(0) != 0;
    BenchWorld world(Backend::Offscreen);
    if (!world.Started()) return state.SkipWithError("no offscreen renderer");
    std::vector<std::string> paths;
    for (const char* folder : {"Data/Graphic", "Data/Model"})
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ZARNETTO_SOURCE_DIR) + "/" + folder))
            if (entry.path().extension() == ".png") paths.push_back(std::string(folder) + "/" + entry.path().filename().string());
    std::vector<int> images;
    for (auto _ : state) {
        images.clear();
        for (const std::string& path : paths) {
            const int image = LoadImageFile(path);
            if (image == -1 || (drawn && PrepareImage(image) != 0))
                return state.SkipWithError("a shipped picture does not load");
            images.push_back(image);
        }
        state.PauseTiming();
        for (int image : images) DeleteImage(image);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(paths.size()) + (drawn ? " pictures, each drawn" : " pictures, none drawn yet"));
}
}  // namespace

BENCHMARK(BM_ReadCourseText)->DenseRange(0, kShippedCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawCoursePicture)->DenseRange(0, kShippedCourseCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadZigZagCourse)->Arg(20000)->Arg(50000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrackGridOfOverlappingSlowZones)->Arg(258)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckCourse)->DenseRange(0, kShippedCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckLargeCourse)->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseMqo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckGamePictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndDrawGamePictures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
