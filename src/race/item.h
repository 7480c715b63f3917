#pragma once
#include <vector>

#include "app/singleton_template.h"

class CCourse;
class CComputerGraphic;

// The items lying on the course during a race.
class CItem : public SingletonTemplate<CItem> {
public:
    int Init() override;
    void Update();
    void Draw();

    CCourse* course = nullptr;
    CComputerGraphic* graphic = nullptr;
    int spawnTimer = 0;
};
