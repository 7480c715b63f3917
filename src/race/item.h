#pragma once
#include <vector>

#include "platform/singleton_template.h"
#include "course/field_item.h"

class CCourse;
class CComputerGraphic;

// The items lying on the course during a race: spawning, ageing, drawing.
// What lies where is the race's (CCourse keeps it); this is how items behave.
class CItem : public SingletonTemplate<CItem> {
public:
    int Init() override;
    void Update();
    void Draw();
    void SpawnRandomItem();
    void SpawnItem(int kind);
    void PlaceItem(int kind, int radius, int x, int z);

    // The race whose items these are: they are kept in it.
    CCourse* course = nullptr;
    CComputerGraphic* graphic = nullptr;
};
