#pragma once
// Rendered strings are kept as textures and reused while they are drawn. Not
// for game code.

// Counts a presented frame and frees strings not drawn for a while.
void AgeTextTextures();
// Frees every cached string (the renderer stops).
void ReleaseTextTextures();
