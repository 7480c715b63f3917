/*
 * Holds the shared scene number, which starts at the title's setup.
 */
#include "app/scene_state.h"

int sceneState = TitleSetup;
