/*
 * Numbers the actions, devices and fixed keys by which the input code indexes its arrays.
 */
#pragma once

// Up to Right must stay together after Brake: loops and range checks depend on it.
enum InputAction { Accelerate = 0, Brake = 1, Up = 2, Down = 3, Left = 4, Right = 5 };
enum InputDevice { Keyboard = 0, Pad = 1 };

constexpr int kPlayerCount = 4;
constexpr int kActionCount = 6;
constexpr int kPadButtonCount = 32;

// Scan codes of the fixed keys.
constexpr int kKeyEscape = 0x01;
constexpr int kKeyBackSpace = 0x0E;
constexpr int kKeyEnter = 0x1C;
constexpr int kKeyUp = 0xC8;
constexpr int kKeyLeft = 0xCB;
constexpr int kKeyRight = 0xCD;
constexpr int kKeyDown = 0xD0;
constexpr int kKeyDelete = 0xD3;
constexpr int kKeyP = 0x19;
constexpr int kKeyPause = 0xC5;
