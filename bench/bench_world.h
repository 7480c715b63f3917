#pragma once
// The game started in a throw-away folder with the repository's media linked
// in, and a four-racer race driven by the autopilot until it is well under way.
#include <filesystem>
#include <memory>

#include "app/display_settings.h"
#include "platform/system.h"

class CCourse;

class BenchWorld {
public:
    // Headless for game logic; Offscreen to draw with the real renderer, in
    // a window of the display settings' size.
    explicit BenchWorld(Backend backend, const DisplaySettings& display = DisplaySettings{});
    ~BenchWorld();
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    bool Started() const { return started_; }
    // Tuna, salmon, squid and octopus on the course, frames of racing
    // behind them (steered by the autopilot), then TopUpRace.
    void StartRace(int courseIndex, int framesDriven = 400);
    // Brings the field back to seven items, twelve slicks and three roe
    // balls in flight, and steers the racers for the next frame. Starts the
    // race over when it has ended.
    void TopUpRace();

private:
    std::filesystem::path work_;
    std::filesystem::path previous_;
    bool started_ = false;
    int courseIndex_ = 0;
};

// The main of a benchmark program whose benchmarks share one game: the game
// ends before the program does, while the library can still shut down.
int RunBenchmarksSharingWorld(int argc, char** argv, std::unique_ptr<BenchWorld>& world);

constexpr int kBenchItems = 7;
constexpr int kBenchSlicks = 12;
constexpr int kBenchRoeBalls = 3;
