#pragma once
// Starts a program as a child process of the test: in a folder of its own,
// with its environment changed, its output kept.
#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

struct ProcessOptions {
    std::string folder;                    // working folder; empty: the test's own
    std::vector<std::string> environment;  // "NAME=value" sets, "NAME" removes
};

class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& arguments, const ProcessOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // Asks the program to end (SIGTERM).
    void Terminate();
    // Sends it a signal (SIGSTOP, SIGCONT...).
    void Signal(int signal);
    // Whether it is stopped now (by SIGSTOP or the like).
    bool IsStopped() const;
    // The exit status once it has ended; -1 when it did not end in time (it
    // is then killed), 128 + n when signal n ended it.
    int Wait(std::chrono::milliseconds limit);
    // The exit status if it has ended by now, else -1; never waits or kills.
    int Poll();
    // What it wrote so far.
    std::string Output() const;
    std::string Errors() const;

private:
    pid_t pid_ = -1;
    std::string outputFile_, errorFile_;
};

struct ProcessResult {
    int status = -1;
    std::string output, errors;
};
// Runs a program (found on PATH when the name has no slash) to its end, at
// most for the limit.
ProcessResult RunProcess(const std::vector<std::string>& arguments, const ProcessOptions& options = {},
                         std::chrono::milliseconds limit = std::chrono::seconds(60));
