// Network.cfg as the players write it: the lobby service, and whether a host
// asks its router for a port. Lines that make no sense are no setting.
#include <gtest/gtest.h>

#include "app/network_settings.h"

TEST(NetworkSettings, LinesSetTheLobbyAndTheRouterAndNonsenseIsIgnored) {
    const struct {
        const char* text;
        const char* lobbyHost;
        int lobbyPort;
        bool mapPort;
    } cases[] = {
        {"", "", 0, true},
        {"lobby = lobby.example.org:27999\n", "lobby.example.org", 27999, true},
        {"  lobby=10.1.2.3 # at home\r\nrouter = no\n", "10.1.2.3", 0, false},
        {"router = off", "", 0, false},
        {"router = yes\nrouter\nlobby = :\n# router = no\n", "", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const NetworkSettings settings = ParseNetworkSettings(c.text);
        EXPECT_EQ(settings.lobbyHost, c.lobbyHost);
        EXPECT_EQ(settings.lobbyPort, c.lobbyPort);
        EXPECT_EQ(settings.mapPort, c.mapPort);
    }
}
