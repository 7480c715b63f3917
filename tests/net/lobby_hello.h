#pragma once
// A machine's hello as the lobby tests send it: this game's version and the
// same three course files on every machine.
#include <string>

#include "net/protocol.h"

inline HelloMessage Hello(const std::string& name) {
    HelloMessage hello;
    hello.gameVersion = "1.1.0";
    hello.machineName = name;
    hello.courseHashes = {101, 202, 303};
    return hello;
}
