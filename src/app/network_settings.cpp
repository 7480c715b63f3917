/*
 * Reads the player's network settings, a lobby address and a router switch, from name=value lines.
 * Parsing starts from the defaults and overrides only what it understands, so a missing file or a
 * malformed line leaves them standing.
 */
#include "app/network_settings.h"

#include <fstream>
#include <sstream>

#include "app/command_line.h"
#include "platform/files/files.h"

namespace {
std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    // A character found above means the backward search finds one too, so the length cannot wrap.
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}
}  // namespace

NetworkSettings ParseNetworkSettings(std::string_view text) {
    NetworkSettings settings;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Without a '#', find gives npos and the whole line stays.
        line = line.substr(0, line.find('#'));
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        std::string host;
        int port = 0;
        // Parsed into locals, so a refused address keeps the earlier one; the last good line wins.
        if (name == "lobby" && ParseJoinAddress(value, host, port)) {
            settings.lobbyHost = host;
            settings.lobbyPort = port;
        }
        // Can only switch off: "router=yes" after "router=no" changes nothing.
        if (name == "router" && (value == "no" || value == "off")) settings.mapPort = false;
    }
    return settings;
}

NetworkSettings LoadNetworkSettings() {
    std::ifstream file(PlayerFilePath(kNetworkSettingsPath), std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    // Nothing of a settings file is this long.
    if (text.str().size() > 4096) return {};
    return ParseNetworkSettings(text.str());
}
