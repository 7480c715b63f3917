/*
 * Defines the shared scene number, which starts at the title page's setup.
 */
#include "menu/scene_state.h"

int sceneState = TitleSetup;
