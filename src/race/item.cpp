#include "race/item.h"

#include "media/computer_graphic.h"

int CItem::Init() {
    graphic = CComputerGraphic::GetInstance();
    return 0;
}

void CItem::Update() {}
void CItem::Draw() {}
