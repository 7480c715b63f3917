#pragma once
// Hooks between the event pump and the input devices. Not for game code.
union SDL_Event;
struct SDL_KeyboardEvent;

void StartInputDevices(bool realKeyboard);
// Opens the pads already there (once the pad subsystem has started).
void OpenConnectedPads();
void StopInputDevices();
void HandleDeviceEvent(const SDL_Event& event);
// Alt+Enter or F11: the window's fullscreen switch. The Enter of Alt+Enter is
// not shown to the game until it is released, so it never confirms a menu.
bool IsFullscreenShortcut(const SDL_KeyboardEvent& key);
