#pragma once
// Who plays on this machine, as the system knows them.
#include <string>

// The user's login name (or the machine's name when there is none), as the
// system gives it: not checked or cleaned in any way.
std::string SystemUserName();
