#pragma once
// Hooks between the event pump and the input devices. Not for game code.
union SDL_Event;

void StartInputDevices(bool realKeyboard);
void StopInputDevices();
void HandleDeviceEvent(const SDL_Event& event);
