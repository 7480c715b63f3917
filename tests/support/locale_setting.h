#pragma once
// The environment's locale (LC_ALL) for one test, put back as it was after.
#include <cstdlib>
#include <optional>
#include <string>

struct LocaleSetting {
    explicit LocaleSetting(const char* lcAll) {
        if (const char* now = std::getenv("LC_ALL")) before = now;
        setenv("LC_ALL", lcAll, 1);
    }
    ~LocaleSetting() {
        if (before) setenv("LC_ALL", before->c_str(), 1);
        else unsetenv("LC_ALL");
    }
    LocaleSetting(const LocaleSetting&) = delete;
    LocaleSetting& operator=(const LocaleSetting&) = delete;
    std::optional<std::string> before;
};
