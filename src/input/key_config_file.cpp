#include "input/key_config_file.h"

#include <fstream>
#include <sstream>
#include <vector>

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
constexpr int kNumbersPerPlayer = 9;

bool InRange(long long value, int last) { return value >= 0 && value <= last; }

// Whitespace-separated decimal integers, as stream extraction reads them, up
// to `most` + 1 of them. Nothing when a word is not a whole number.
std::optional<std::vector<long long>> Numbers(const std::string& text, std::size_t most) {
    std::istringstream in(text);
    std::vector<long long> numbers;
    std::string word;
    while (numbers.size() <= most && in >> word) {
        std::istringstream wordIn(word);
        long long value = 0;
        if (!(wordIn >> value) || wordIn.peek() != std::char_traits<char>::eof()) return std::nullopt;
        numbers.push_back(value);
    }
    return numbers;
}

// One player's nine numbers; nothing when a key or button is out of range.
std::optional<PlayerBindings> ToPlayer(const long long* numbers) {
    PlayerBindings player;
    player.device = numbers[0] == 1 ? 1 : 0;
    for (int a = 0; a < 6; ++a) {
        if (!InRange(numbers[1 + a], 255)) return std::nullopt;
        player.keys[a] = static_cast<int>(numbers[1 + a]);
    }
    for (int b = 0; b < 2; ++b) {
        if (!InRange(numbers[7 + b], 31)) return std::nullopt;
        player.padButtons[b] = static_cast<int>(numbers[7 + b]);
    }
    return player;
}

// 36 numbers, however they are laid out, are read in order; a player whose
// key or button is out of range gets the defaults.
std::optional<BindingTable> ReadAsOneSequence(const std::string& text) {
    constexpr std::size_t kAllNumbers = 4 * kNumbersPerPlayer;
    const auto numbers = Numbers(text, kAllNumbers);
    if (!numbers || numbers->size() != kAllNumbers) return std::nullopt;
    BindingTable table = DefaultBindings();
    for (int p = 0; p < 4; ++p) {
        if (const auto player = ToPlayer(numbers->data() + p * kNumbersPerPlayer)) table[p] = *player;
    }
    return table;
}

// A damaged file: line i is player i's, so a line with a number too few or
// too many costs that player alone its bindings.
BindingTable ReadLineByLine(const std::string& text) {
    BindingTable table = DefaultBindings();
    std::istringstream in(text);
    std::string line;
    for (int p = 0; p < 4 && std::getline(in, line); ++p) {
        const auto numbers = Numbers(line, kNumbersPerPlayer);
        if (!numbers || numbers->size() != kNumbersPerPlayer) continue;
        if (const auto player = ToPlayer(numbers->data())) table[p] = *player;
    }
    return table;
}
}  // namespace

std::optional<BindingTable> ReadKeyConfig(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    return ParseKeyConfig(in);
}

BindingTable ParseKeyConfig(std::istream& in) {
    std::ostringstream whole;
    whole << in.rdbuf();
    const std::string text = whole.str();
    if (auto table = ReadAsOneSequence(text)) return *table;
    return ReadLineByLine(text);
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
