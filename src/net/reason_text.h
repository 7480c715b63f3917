#pragma once
// Why a network game could not be joined or ended, in the player's language.
// The reasons travel between machines and stand in the logs as the network
// code writes them (English, the same on every machine); each known one is
// shown through the message catalogue, its numbers and versions kept. A
// reason from another version of the game that is not known here is shown
// as it came.
#include <string>
#include <string_view>

std::string ShownReason(std::string_view reason);
