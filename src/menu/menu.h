#pragma once
#include "app/singleton_template.h"

// The menu pages.
class CMenu : public SingletonTemplate<CMenu> {
public:
    int Init() override;
    void BuildPage();
    int HandleInput();
    int Draw();
};
