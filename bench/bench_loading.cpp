// Reading the game's data: each course file and the racers' model.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench_world.h"
#include "platform/model/model.h"
#include "platform/model/model_data.h"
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
}  // namespace

BENCHMARK(BM_ReadCourseText)->DenseRange(0, kCourseCount - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseMqo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModelFile)->Unit(benchmark::kMillisecond);
