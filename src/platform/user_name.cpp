// Who plays on this machine, as the system knows them.
#include <pwd.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/system.h"

std::string SystemUserName() {
    for (const char* variable : {"USER", "LOGNAME"})
        if (const char* value = std::getenv(variable); value && *value) return value;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name) return entry->pw_name;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0) return host;
    return {};
}
