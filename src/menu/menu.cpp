#include "menu/menu.h"

int CMenu::Init() { return 0; }
void CMenu::BuildPage() {}
int CMenu::HandleInput() { return 0; }
int CMenu::Draw() { return 0; }
