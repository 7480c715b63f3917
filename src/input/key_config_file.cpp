#include "input/key_config_file.h"

#include <fstream>
#include <sstream>

#include "platform/files/files.h"

BindingTable DefaultBindings() {
    BindingTable table;
    const int keys[4][6] = {{44, 45, 17, 31, 30, 32},
                            {47, 48, 20, 34, 33, 35},
                            {50, 51, 23, 37, 36, 38},
                            {53, 43, 145, 146, 39, 27}};
    for (int p = 0; p < 4; ++p) {
        table[p].device = 0;
        for (int a = 0; a < 6; ++a) table[p].keys[a] = keys[p][a];
        table[p].padButtons = {1, 2};
    }
    return table;
}

namespace {
bool InRange(int value, int last) { return value >= 0 && value <= last; }

bool ReadPlayer(std::istream& in, PlayerBindings& player) {
    long long device = 0;
    if (!(in >> device)) return false;
    player.device = device == 1 ? 1 : 0;
    for (int& key : player.keys) {
        if (!(in >> key) || !InRange(key, 255)) return false;
    }
    for (int& button : player.padButtons) {
        if (!(in >> button) || !InRange(button, 31)) return false;
    }
    return true;
}
}  // namespace

std::optional<BindingTable> ReadKeyConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    return ParseKeyConfig(in);
}

BindingTable ParseKeyConfig(std::istream& in) {
    const BindingTable defaults = DefaultBindings();
    BindingTable table = defaults;
    for (int p = 0; p < 4; ++p) {
        if (!ReadPlayer(in, table[p])) {
            // A damaged line must never index past the key or button tables.
            table[p] = defaults[p];
            in.clear();
            // Resynchronise on the next line so later players can still be read.
            std::string rest;
            std::getline(in, rest);
        }
    }
    return table;
}

std::string FormatKeyConfig(const BindingTable& table) {
    std::ostringstream out;
    for (int p = 0; p < 4; ++p) {
        const PlayerBindings& player = table[p];
        out << (player.device == 1 ? 1 : 0);
        for (int key : player.keys) out << ' ' << key;
        for (int button : player.padButtons) out << ' ' << button;
        if (p < 3) out << '\n';
    }
    return out.str();
}

bool WriteKeyConfig(const std::string& path, const BindingTable& table) {
    return WriteFileAtomically(path, FormatKeyConfig(table));
}
