// Reading the game's data: each course file, the racers' model, the check
// of every picture at load.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_world.h"
#include "platform/model/model.h"
#include "platform/model/model_data.h"
#include "platform/render/png_check.h"
#include "race/course.h"
#include "race/course_file_reader.h"

namespace {
constexpr const char* kModelPath = "Data/Model/sushi5.mqo";

std::string ReadText(const std::string& relative) {
    std::ifstream in(std::string(ZARNETTO_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void BM_ReadCourseText(benchmark::State& state) {
    const std::string text = ReadText(kCourseFiles[state.range(0)]);
    for (auto _ : state) benchmark::DoNotOptimize(ReadCourseText(text));
    state.SetLabel(kCourseFiles[state.range(0)]);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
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
}  // namespace

BENCHMARK(BM_ReadCourseText)->DenseRange(0, kCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseMqo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModelFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckGamePictures)->Unit(benchmark::kMillisecond);
