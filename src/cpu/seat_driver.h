#pragma once
// Who drives a seat's racer: its player, or the computer at one of three levels.

enum class SeatDriver : int { Player = 0, ComWeak = 1, ComMedium = 2, ComStrong = 3 };

inline bool IsComputer(SeatDriver driver) { return driver != SeatDriver::Player; }

// Who drives a racer whose player's machine left a network race.
inline constexpr SeatDriver kHandOverDriver = SeatDriver::ComMedium;
