#pragma once
// The players' network settings, Data/Config/Network.cfg (in the players'
// folder when installed): lines "name = value", '#' starting a comment.
//   lobby = HOST[:PORT]   the lobby service that gives invite codes and relays
// A file that cannot be read, or a line that makes no sense, is no setting.
#include <string>
#include <string_view>

struct NetworkSettings {
    std::string lobbyHost;  // empty: no lobby service
    int lobbyPort = 0;      // 0: the default lobby port
};

inline constexpr const char* kNetworkSettingsPath = "Data/Config/Network.cfg";

NetworkSettings ParseNetworkSettings(std::string_view text);
NetworkSettings LoadNetworkSettings();
