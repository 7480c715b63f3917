#pragma once
// A machine that left a network game or its race, and how.
#include <string>

#include "net/protocol.h"

struct Departure {
    // It said goodbye, its connection dropped, or it fell silent and was let go.
    enum class Way { Left, Lost, Silent };
    int machine = kNoMachine;
    std::string name;  // as the lobby had it; empty where the teller does not know it
    Way way = Way::Left;
    bool operator==(const Departure&) const = default;
};

// A machine as the screens name it: its number and name.
std::string MachineLabel(int machine, const std::string& name);

// What the host's screen says of it. With its racers handed to the computer
// (it left a race), the notice says the computer drives on for it.
std::string DepartureNotice(const Departure& departure, bool racersHandedOver);
