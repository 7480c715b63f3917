#pragma once
// The lines the game and the empty window both print once their first frame
// is presented, for tools/measure.sh: the wall-clock time in nanoseconds and
// the processor time all the process's threads used to get there.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

inline void ReportFirstFrame() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    std::fprintf(stderr, "first-frame-ns %lld\nfirst-frame-cpu-ms %.0f\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()), cpuMs);
    std::fflush(stderr);
}
