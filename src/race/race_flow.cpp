// Placeholder: the race flow lands with the race.
#include "race/course.h"

int CCourse::StartRace() { return 0; }
void CCourse::UpdateRace() {}
int CCourse::FinalizeRace() { return 0; }
int CCourse::AddBlackhole(const VectorD& position) {
    blackholes.push_back({position, 125});
    return 0;
}
void CCourse::CountGate(int, int) {}
void CCourse::FinishStep() {}
void CCourse::LeaveStep() {}
void CCourse::AgeBlackholes() {}
void CCourse::FlyIkuraBalls() {}
