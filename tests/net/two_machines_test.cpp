// Two game processes race each other over ENet on the loopback address: one
// hosts, one joins, each puts its player (steered by the autopilot) on a
// seat, and both must reach the same results. When the guest's process dies
// mid-race, the host's race goes on with the guest's racer driven by the
// computer, to the results.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {
struct Finished {
    std::string output;
    int status = -1;
};

FILE* Launch(const std::string& arguments) {
    const std::string command = std::string(ZARNETTO_BUILD_DIR) + "/zarnetto_net_peer " + arguments + " 2>&1";
    return popen(command.c_str(), "r");
}

Finished Collect(FILE* process) {
    Finished finished;
    if (!process) return finished;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, process)) finished.output += buffer;
    const int status = pclose(process);
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return finished;
}

struct Ended {
    Finished hosted, joined;
};

// A one-lap race: the host's player on seat 1, the guest's on seat 3 (with
// the guest's further arguments), on a port of this run's own so parallel
// runs do not meet.
Ended HostAndGuest(const std::string& guestArguments, int portSalt) {
    const int port = 30000 + static_cast<int>((getpid() + portSalt) % 20000);
    FILE* host = Launch("host " + std::to_string(port) + " 1 1 1");
    FILE* guest = Launch("join " + std::to_string(port) + " 3" + guestArguments);
    Ended ended;
    ended.joined = Collect(guest);
    ended.hosted = Collect(host);
    return ended;
}
}  // namespace

TEST(TwoMachines, RaceEachOtherToTheSameResults) {
    const auto [hosted, joined] = HostAndGuest("", 0);
    EXPECT_EQ(hosted.status, 0) << hosted.output;
    EXPECT_EQ(joined.status, 0) << joined.output;
    EXPECT_NE(hosted.output.find("seat 1 "), std::string::npos) << hosted.output;
    EXPECT_NE(hosted.output.find("seat 3 "), std::string::npos) << hosted.output;
    EXPECT_EQ(hosted.output, joined.output);
    std::printf("%s", hosted.output.c_str());
}

TEST(TwoMachines, TheRaceGoesOnWhenTheGuestDies) {
    const auto [hosted, joined] = HostAndGuest(" 300", 7);
    EXPECT_EQ(joined.status, 3) << joined.output;
    EXPECT_EQ(hosted.status, 0) << hosted.output;
    // The guest's racer went on, driven by the computer (中).
    EXPECT_NE(hosted.output.find("seat 3 sushi 2 driver 2 "), std::string::npos) << hosted.output;
    std::printf("%s", hosted.output.c_str());
}
