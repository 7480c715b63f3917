#pragma once
// The players' network settings, Data/Config/Network.cfg (in the players'
// folder when installed): lines "name = value", '#' starting a comment.
//   lobby = HOST[:PORT]   the lobby service that gives invite codes and relays
//   router = no           a host never asks the router to open its port
// A file that cannot be read, or a line that makes no sense, is no setting.
#include <string>
#include <string_view>

struct NetworkSettings {
    std::string lobbyHost;  // empty: no lobby service
    int lobbyPort = 0;      // 0: the default lobby port
    bool mapPort = true;    // a host asks its router to open the game's port (UPnP IGD / NAT-PMP)
};

inline constexpr const char* kNetworkSettingsPath = "Data/Config/Network.cfg";

NetworkSettings ParseNetworkSettings(std::string_view text);
NetworkSettings LoadNetworkSettings();
