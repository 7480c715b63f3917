#pragma once
#include <vector>

#include "platform/singleton_template.h"
#include "race/field_item.h"

class CCourse;
class CComputerGraphic;

// The items lying on the course during a race: spawning, ageing, drawing.
class CItem : public SingletonTemplate<CItem> {
public:
    int Init() override;
    void Update();
    void Draw();
    void SpawnRandomItem();
    void SpawnItem(int kind);
    void PlaceItem(int kind, int radius, int x, int z);

    CCourse* course = nullptr;
    CComputerGraphic* graphic = nullptr;
    std::vector<FieldItem> items;
    int spawnTimer = 0;
};
