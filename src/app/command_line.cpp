/*
 * Turns the program's arguments into one CommandLine record and lays its window options over the
 * display settings. ParseCommandLine walks the arguments once, handing numbers, sizes and
 * addresses to small parsers that report failure by returning false. The first bad option ends the
 * walk with an Error record, and rules about pairs of options are checked after the walk.
 */
#include "app/command_line.h"

#include "net/invite_message.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "app/display_settings.h"

#ifndef ZARNETTO_VERSION
#define ZARNETTO_VERSION "0"
#endif

namespace {
// The whole text must be one decimal number within low to high. Empty text and overflow come back
// as an error from from_chars, and "80x" fails because end stops before the x. value is written
// only on success, so a caller's default survives a refusal.
bool ParseNumber(std::string_view text, int low, int high, int& value) {
    int parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// "1280x800" → width and height, no smaller than the window can be made.
bool ParseWindowSize(std::string_view text, int& width, int& height) {
    const std::size_t cross = text.find('x');
    if (cross == std::string_view::npos) return false;
    // "1280x800" splits at index 4 into 1280 and 800. A second x stays in the height part and
    // makes it fail. width may already be set when height is refused, so callers must drop both on
    // false.
    return ParseNumber(text.substr(0, cross), kSmallestWindowWidth, kLargestWindowSide, width) &&
           ParseNumber(text.substr(cross + 1), kSmallestWindowHeight, kLargestWindowSide, height);
}

// Starts from a fresh record, so nothing parsed before the fault is carried along with the error.
CommandLine Failed(std::string message) {
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = "zarnetto: " + std::move(message) + " (try --help)";
    return line;
}
}  // namespace

// "host", "host:port", an IPv6 address alone ("::1") or with a port in
// brackets ("[::1]:4000"). The port stays as it is when not given.
bool ParseJoinAddress(std::string_view text, std::string& address, int& port) {
    std::string_view host = text;
    std::optional<std::string_view> portText;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos) return false;
        // For "[::1]:4000" the bracket closes at index 4, which gives host "::1" and leaves
        // ":4000" as the rest. Anything but a colon after the bracket is refused.
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':') return false;
            portText = rest.substr(1);
        }
    } else if (const std::size_t colon = text.rfind(':');
               colon != std::string_view::npos && text.find(':') == colon) {
        // Reached only when the first and last colon are the same one. "::1" has two, so it stays
        // whole as the host with no port.
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    // "host:" has a port text that is empty, which ParseNumber refuses. Both outputs are written
    // only when the whole text is accepted, so a failure leaves address and port as they were.
    if (host.empty() || (portText && !ParseNumber(*portText, 1, 65535, port))) return false;
    address = std::string(host);
    return true;
}

// Help and version return at once, so later arguments and the pair checks at the end are not
// looked at.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        // An argument starting with '-' counts as the next option, not as a value, so a file of
        // such a name has to be given as "./-name". The bounds test must come first, since
        // argv[argc] is null.
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-';
        if (option == "--help" || option == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (option == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (option == "--fullscreen") {
            line.fullscreen = true;
        } else if (option == "--window") {
            // The limits are spelled out in the message, so a change to the window size constants
            // has to be made there too.
            if (!hasValue || !ParseWindowSize(argv[++i], line.windowWidth, line.windowHeight))
                return Failed("--window takes WIDTHxHEIGHT from 320x200 to 16384x16384, for example 1280x800");
        } else if (option == "--replay") {
            if (!hasValue) return Failed("--replay takes a file");
            line.replayFile = argv[++i];
        } else if (option == "--check-course") {
            if (!hasValue) return Failed("--check-course takes a course file");
            line.action = CommandLine::Action::CheckCourse;
            line.courseFile = argv[++i];
        } else if (option == "--verify") {
            line.verify = true;
        } else if (option == "--profile-startup") {
            line.profileStartup = true;
        } else if (option == "--host") {
            line.host = true;
            // The port is optional: "--host --fullscreen" keeps the default, while "--host abc" is
            // an error because the value is taken as a port.
            if (hasValue && !ParseNumber(argv[++i], 1, 65535, line.port))
                return Failed("--host takes a port from 1 to 65535");
        } else if (option == "--join") {
            if (!hasValue) return Failed("--join takes CODE, HOST or HOST:PORT");
            // Six letters and digits without a dot are an invite code; a
            // machine of such a name is joined as NAME:PORT.
            const std::string text = argv[++i];
            if (text.find_first_of(".:[") == std::string::npos && !NormalizeInviteCode(text).empty())
                line.joinCode = NormalizeInviteCode(text);
            else if (!ParseJoinAddress(text, line.joinAddress, line.port))
                return Failed("--join takes HOST or HOST:PORT (an IPv6 address as [ADDRESS]:PORT) with a port from 1 "
                              "to 65535");
        } else if (option == "--lobby") {
            // The lobby has its own port field, so this leaves the port of --host or --join alone.
            if (!hasValue || !ParseJoinAddress(argv[++i], line.lobbyAddress, line.lobbyPort))
                return Failed("--lobby takes HOST or HOST:PORT of the lobby service");
        } else {
            return Failed("unknown option '" + std::string(option) + "'");
        }
    }
    // Checked after the loop so that the order does not matter: "--verify --replay FILE" is as
    // good as "--replay FILE --verify".
    if (line.verify && line.replayFile.empty()) return Failed("--verify goes with --replay FILE");
    if (line.host && (!line.joinAddress.empty() || !line.joinCode.empty())) return Failed("--host and --join do not go together");
    return line;
}

// The default ports are inserted from their constants, so the text follows when those change.
std::string CommandLineHelp() {
    return "Usage: zarnetto [OPTION]...\n"
           "A kart racer for one to four players sharing one screen.\n"
           "\n"
           "  --fullscreen           start in fullscreen\n"
           "  --window WIDTHxHEIGHT  start in a window of that size\n"
           "  --replay FILE          watch a recorded race\n"
           "  --replay FILE --verify check a recorded race without a window\n"
           "  --host [PORT]          host a network race (default port " +
           std::to_string(kDefaultNetworkPort) +
           ")\n"
           "  --join HOST[:PORT]     join a network race ([ADDRESS]:PORT for IPv6)\n"
           "  --join CODE            join the network race of an invite code\n"
           "  --lobby HOST[:PORT]    the lobby service for invite codes (default port " +
           std::to_string(kDefaultLobbyPort) +
           ")\n"
           "  --check-course FILE    list what keeps a course file from being raced\n"
           "  --profile-startup      print where start-up time and memory went\n"
           "  --help                 show this text\n"
           "  --version              show the version\n";
}

const char* GameVersion() { return ZARNETTO_VERSION; }

DisplaySettings WithCommandLine(DisplaySettings settings, const CommandLine& options) {
    // A size from the command line also turns off a fullscreen setting, or the window asked for
    // would not appear. --fullscreen is applied last and wins when both are given, with the new
    // size still kept in the settings.
    if (options.windowWidth > 0 && options.windowHeight > 0) {
        settings.windowWidth = options.windowWidth;
        settings.windowHeight = options.windowHeight;
        settings.fullscreen = false;
    }
    if (options.fullscreen) settings.fullscreen = true;
    return settings;
}
