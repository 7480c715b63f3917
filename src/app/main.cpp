#include "app/game.h"

int main() { return RunGame() == 0 ? 0 : 1; }
