#pragma once
// Reading what a game process printed: its lines that start so, and one word
// of the first such line.
#include <algorithm>
#include <string>
#include <vector>

inline std::string LinesStarting(const std::string& output, const std::vector<std::string>& starts) {
    std::string lines;
    for (std::size_t at = 0; at < output.size();) {
        const std::size_t end = std::min(output.find('\n', at), output.size());
        const std::string line = output.substr(at, end - at);
        for (const std::string& start : starts)
            if (line.starts_with(start)) lines += line + "\n";
        at = end + 1;
    }
    return lines;
}

inline std::string Word(const std::string& output, const std::string& start, int index) {
    std::string line = LinesStarting(output, {start});
    for (int i = 0; i < index; ++i) line = line.substr(std::min(line.size(), line.find(' ') + 1));
    return line.substr(0, line.find_first_of(" \n"));
}
