/*
 * Collects calls in a list for the running frame, which EndLoggedFrame turns into the last
 * completed frame's list, all in one static state without locking.
 */
#include "platform/call_log.h"

#include <utility>

namespace {
struct CallLog {
    bool enabled = false;
    std::vector<LoggedCall> current;
    std::vector<LoggedCall> last;
};
CallLog& Log() {
    static CallLog log;
    return log;
}

// At 16384 recorded calls this turns false until the frame ends or the log is cleared.
bool Recording() { return Log().enabled && Log().current.size() < kMaxLoggedCallsPerFrame; }
}  // namespace

void SetCallLogging(bool enabled) { Log().enabled = enabled; }
bool IsCallLogging() { return Log().enabled; }

void LogCall(const char* name, std::initializer_list<double> args, std::string_view text) {
    if (!Recording()) return;
    Log().current.push_back({name, std::vector<double>(args), std::string(text)});
}

void LogCall(const char* name, std::vector<double>&& args, std::string_view text) {
    if (!Recording()) return;
    Log().current.push_back({name, std::move(args), std::string(text)});
}

const std::vector<LoggedCall>& CurrentFrameCalls() { return Log().current; }
const std::vector<LoggedCall>& LastFrameCalls() { return Log().last; }

void EndLoggedFrame() {
    if (!Log().enabled) return;
    // The swap hands over the finished list without copying, and the clear then drops the older
    // frame's calls.
    Log().last.swap(Log().current);
    Log().current.clear();
}

void ClearCallLog() {
    Log().current.clear();
    Log().last.clear();
}
