/*
 * Runs a program through fork and exec, with its output and errors sent to two files in a fresh
 * folder under /tmp. A pid_ above zero means a child not yet collected; Wait and Poll set it back
 * to -1 once they collect it, so a later signal cannot reach another process given the same
 * number. The files stay readable after the program ends, until the destructor removes their
 * folder.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {
// Leaves out inherited entries named in changes, then adds the changes that have a '='. So
// "LANG=C" replaces LANG, while plain "LANG" just drops it.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> environment;
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (char** entry = environ; *entry; ++entry) {
        const std::string current = *entry;
        bool replaced = false;
        for (const std::string& change : changes) replaced = replaced || nameOf(change) == nameOf(current);
        if (!replaced) environment.push_back(current);
    }
    for (const std::string& change : changes)
        if (change.find('=') != std::string::npos) environment.push_back(change);
    return environment;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// exec; the closing null ends the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}
}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    char pattern[] = "/tmp/zarnetto-child-XXXXXX";
    if (!mkdtemp(pattern)) return;
    outputFile_ = std::string(pattern) + "/out";
    errorFile_ = std::string(pattern) + "/err";
    // Built before the fork, so the child need not allocate memory before exec: a heap lock held
    // by another thread at the fork would stay locked in it.
    std::vector<std::string> argv = arguments;
    std::vector<std::string> envp = ChangedEnvironment(options.environment);
    std::vector<char*> argPointers = Pointers(argv), envPointers = Pointers(envp);
    pid_ = fork();
    if (pid_ == 0) {
        const int out = open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
        if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(126);
        // The program is looked up on the test's own PATH, not one set in envp. As chdir comes
        // first, a relative path with a slash starts from options.folder.
        execvpe(argPointers[0], argPointers.data(), envPointers.data());
        // _exit skips the exit handlers and buffered output the child inherited from the test. 127
        // means exec failed, 126 that the setup before it did.
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code error;
    if (!outputFile_.empty()) std::filesystem::remove_all(std::filesystem::path(outputFile_).parent_path(), error);
}

void ChildProcess::Terminate() {
    if (pid_ > 0) kill(pid_, SIGTERM);
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

bool ChildProcess::IsStopped() const {
    if (pid_ <= 0) return false;
    // The state follows the command's name, which ends with ')'.
    const std::string stat = ReadWhole("/proc/" + std::to_string(pid_) + "/stat");
    // The name may hold a ')' itself, so the last one counts: in "42 (a) b) T 1" the state stands
    // two characters after it.
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

int ChildProcess::Wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0) return -1;
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        // Checked before the time, so a limit of 0 still collects a child that has ended.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

int ChildProcess::Poll() {
    int status = 0;
    // Once the status has been handed out pid_ is cleared, so a second call gives -1 again.
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ChildProcess::Output() const { return ReadWhole(outputFile_); }
std::string ChildProcess::Errors() const { return ReadWhole(errorFile_); }

ProcessResult RunProcess(const std::vector<std::string>& arguments, const ProcessOptions& options,
                         std::chrono::milliseconds limit) {
    ChildProcess child(arguments, options);
    ProcessResult result;
    result.status = child.Wait(limit);
    result.output = child.Output();
    result.errors = child.Errors();
    return result;
}
