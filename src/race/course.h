#pragma once
#include "app/singleton_template.h"

// The courses, the seats and the race.
class CCourse : public SingletonTemplate<CCourse> {
public:
    int Init() override;
    int StartRace();
    void UpdateRace();
    void DrawRace();
    int LoadBestLaps();
    int SaveBestLaps();
};
