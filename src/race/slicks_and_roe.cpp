// What item effects leave on the course: soy-sauce slicks and flying roe balls.
#include <algorithm>

#include "media/music.h"
#include "race/course.h"

namespace {
// A ball climbs until its last 20 frames, then drops onto its target.
constexpr int kRoeHomingFrames = 20;
constexpr double kRoeRise = 2.5;
constexpr double kRoeFall = 5.0;
constexpr double kRoeHitSpin = 50.0;
}  // namespace

int CCourse::AddBlackhole(const VectorD& position) {
    race.blackholes.push_back({position, kSlickLife});
    return 0;
}

void CCourse::AgeBlackholes() {
    for (Blackhole& slick : race.blackholes) slick.life -= 1;
    std::erase_if(race.blackholes, [](const Blackhole& slick) { return slick.life <= 0; });
}

void CCourse::FlyIkuraBalls() {
    for (IkuraBall& ball : race.ikuraBalls) {
        const bool hasTarget = ball.target >= 0 && ball.target < kSeatCount && cars[ball.target];
        if (!hasTarget || ball.frames <= 0) {
            // Its racer left the seat: the ball has nowhere to go.
            ball.frames = -1;
            continue;
        }
        Car& target = *cars[ball.target];
        if (ball.frames > kRoeHomingFrames) {
            ball.position.y += kRoeRise;
        } else {
            // Closing a 1/frames share of the gap each frame lands it exactly in its last frame.
            ball.position.x += (target.state.position.x - ball.position.x) / ball.frames;
            ball.position.z += (target.state.position.z - ball.position.z) / ball.frames;
            ball.position.y -= kRoeFall;
        }
        ball.frames -= 1;
        if (ball.frames == 0) {
            target.state.spinFrames += kRoeHitSpin;
            events.Effect(RoeHitSound);
        }
    }
    std::erase_if(race.ikuraBalls, [](const IkuraBall& ball) { return ball.frames <= 0; });
}
