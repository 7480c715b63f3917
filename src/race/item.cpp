// Placeholder: items land with the race.
#include "race/item.h"

#include "media/computer_graphic.h"

int CItem::Init() {
    graphic = CComputerGraphic::GetInstance();
    return 0;
}
void CItem::Update() {}
void CItem::Draw() {}
void CItem::SpawnRandomItem() {}
void CItem::SpawnItem(int) {}
void CItem::PlaceItem(int, int, int, int) {}
