#include "race/course.h"

int CCourse::Init() { return 0; }
int CCourse::StartRace() { return 0; }
void CCourse::UpdateRace() {}
void CCourse::DrawRace() {}
int CCourse::LoadBestLaps() { return 0; }
int CCourse::SaveBestLaps() { return 0; }
