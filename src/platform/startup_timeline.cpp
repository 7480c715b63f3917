#include "platform/startup_timeline.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/render/gl_texture.h"

namespace {
struct Mark {
    const char* what = "";
    double ms = 0;
    double cpuMs = 0;  // all the process's threads
    long residentKb = 0;
    long ownKb = 0;
    std::size_t textureBytes = 0;
};

// Enough for every step of start-up; later marks are dropped.
constexpr std::size_t kMaxMarks = 64;
std::array<Mark, kMaxMarks> marks;
std::size_t markCount = 0;

// The process's start in the boot clock, from the kernel's record of it.
double ProcessStartMs() {
    static const double startMs = [] {
        std::ifstream stat("/proc/self/stat");
        std::string line;
        if (!std::getline(stat, line)) return 0.0;
        // Fields after the command name (which may hold spaces) end with ')'.
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) return 0.0;
        std::istringstream fields(line.substr(close + 2));
        std::string field;
        // starttime is field 22; the rest starts at field 3.
        for (int n = 3; n < 22 && fields >> field; ++n) {
        }
        unsigned long long ticks = 0;
        if (!(fields >> ticks)) return 0.0;
        return 1000.0 * static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
    }();
    return startMs;
}

double BootClockMs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

// Processor time the whole process (every thread) has used: unlike the wall
// clock, it hardly changes when other programs share the machine.
double ProcessCpuMs() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

void ReadMemory(long* residentKb, long* ownKb) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) *residentKb = std::atol(line.c_str() + 6);
        if (line.rfind("RssAnon:", 0) == 0) *ownKb = std::atol(line.c_str() + 8);
    }
}
}  // namespace

double MillisecondsSinceProcessStart() { return BootClockMs() - ProcessStartMs(); }

void MarkStartup(const char* what) {
    if (markCount == kMaxMarks) return;
    Mark& mark = marks[markCount++];
    mark.what = what;
    mark.ms = MillisecondsSinceProcessStart();
    mark.cpuMs = ProcessCpuMs();
    ReadMemory(&mark.residentKb, &mark.ownKb);
    mark.textureBytes = TextureBytes();
}

std::string StartupTimelineText() {
    std::string text = "     ms   CPU ms  resident MB  own MB  textures MB  reached\n";
    char line[256];
    for (std::size_t i = 0; i < markCount; ++i) {
        const Mark& mark = marks[i];
        std::snprintf(line, sizeof line, "%7.1f  %7.1f  %11.1f  %6.1f  %11.1f  %s\n", mark.ms, mark.cpuMs,
                      mark.residentKb / 1024.0,
                      mark.ownKb / 1024.0, static_cast<double>(mark.textureBytes) / (1024.0 * 1024.0), mark.what);
        text += line;
    }
    return text;
}
