/*
 * Turns a reason written in English into the player's text. ShownReason tries the whole reason
 * first, then its parts. Known takes the first table entry whose pattern Match accepts, and passes
 * the values cut out of the reason to Tr along with the text to show. One unknown part brings the
 * whole reason back unchanged, so nothing is shown half translated.
 */
#include "net/reason_text.h"

#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/text/catalogue.h"

namespace {
// A reason as the network code writes it, its values as {1}, {2}; and the
// catalogue's text for it.
struct KnownReason {
    const char* written;
    const char* shown;
};

// Match gathers values by position, not by the number in the braces, so {1} must come before {2}
// in the written text. Known passes on two values at most. The written text must equal what the
// sender writes, character for character.
constexpr KnownReason kKnownReasons[] = {
    {"the host could not be reached", "ホストに接続できませんでした"},
    {"the host closed the connection", "ホストが接続を閉じました"},
    {"the host left the game", "ホストがゲームを抜けました"},
    {"the host has not been heard from for {1} seconds", "ホストからの応答が{1}秒間ありません"},
    {"this machine was stopped for {1} seconds, longer than the host waits for a machine",
     "この機械が{1}秒間止まり、ホストが待てる時間を過ぎました"},
    {"left the game", "ゲームを抜けました"},
    {"a race is running; join again when it is over", "レース中です。終わってから参加してください"},
    {"the game is full ({1} machines)", "満員です（{1}台）"},
    {"game version {1} here, {2} there", "ゲームのバージョンが違います（ホスト{1}、この機械{2}）"},
    {"network protocol {1} here, {2} there", "通信の版が違います（ホスト{1}、この機械{2}）"},
    {"course {1} file differs", "コース{1}のファイルが違います"},
    {"the lobby service {1} does not answer", "ロビーサービス{1}から応答がありません"},
    {"no game has the code {1}", "招待コード{1}のゲームはありません"},
    {"the game of the code {1} is full", "招待コード{1}のゲームは満員です"},
    {"the lobby service is of another version", "ロビーサービスの版が違います"},
    {"no path to the host opened, and the relay did not answer", "ホストへの経路が開かず、中継も応答しませんでした"},
    {"no path to the host opened, and the relay is full", "ホストへの経路が開かず、中継も満員です"},
    {"the host did not answer through the relay", "中継を通してもホストから応答がありません"},
    {"no path to the host opened within ten seconds", "10秒以内にホストへの経路が開きませんでした"},
    {"the course sent is larger than {1} KB", "送られたコースが大きすぎます（{1}KBまで）"},
    {"the course sent is damaged", "送られたコースが壊れています"},
    {"the course sent is not the course chosen", "送られたコースが選ばれたコースと違います"},
    {"the course sent cannot be raced: {1}", "送られたコースは走れません（{1}）"},
    {"a picture of the course sent is damaged", "送られたコースの絵が壊れています"},
    {"the course cannot be kept on this machine", "コースをこの機械に保存できません"},
    {"the course of the race is not on this machine", "レースのコースがこの機械にありません"},
};

// The values of the places of `pattern` in `text`, or nothing when the text
// is not of that pattern. A place takes everything up to the pattern's next
// fixed part.
std::optional<std::vector<std::string>> Match(std::string_view pattern, std::string_view text) {
    std::vector<std::string> values;
    while (!pattern.empty()) {
        const std::size_t place = pattern.find('{');
        // A place is a brace, one character and a brace. With no complete place left, the rest is
        // fixed text and must agree to its end.
        if (place == std::string_view::npos || place + 2 >= pattern.size() || pattern[place + 2] != '}')
            return pattern == text ? std::optional(values) : std::nullopt;
        if (text.substr(0, place) != pattern.substr(0, place)) return std::nullopt;
        text.remove_prefix(place);
        pattern.remove_prefix(place + 3);
        const std::size_t next = pattern.find('{');
        const std::string_view fixed = pattern.substr(0, next);
        // For "game version {1} here, {2} there" and "game version 1.4 here, 1.5 there", the first
        // place ends where " here, " is found, giving "1.4", and the second at " there", giving
        // "1.5". The fixed part stays in the text for the next round to compare. A place at the
        // pattern's end takes all that is left.
        const std::size_t end = fixed.empty() ? text.size() : text.find(fixed);
        // An empty value is no match either.
        if (end == std::string_view::npos || end == 0) return std::nullopt;
        values.emplace_back(text.substr(0, end));
        text.remove_prefix(end);
    }
    return text.empty() ? std::optional(values) : std::nullopt;
}

std::optional<std::string> Known(std::string_view part) {
    for (const KnownReason& reason : kKnownReasons) {
        const std::optional<std::vector<std::string>> values = Match(reason.written, part);
        if (!values) continue;
        // These views point into values, which must live until Tr has returned. A place the
        // pattern lacks is passed as empty text.
        const std::string_view a = values->size() > 0 ? std::string_view((*values)[0]) : std::string_view();
        const std::string_view b = values->size() > 1 ? std::string_view((*values)[1]) : std::string_view();
        return Tr(reason.shown, {a, b});
    }
    return std::nullopt;
}
}  // namespace

std::string ShownReason(std::string_view reason) {
    const std::string_view whole = reason;
    // The whole comes first because a value may itself contain "; ": in "the course sent cannot be
    // raced: a; b" the value is "a; b", and splitting would leave an unknown "b".
    if (std::optional<std::string> known = Known(whole)) return *known;
    // Several differences of two machines' games come joined by "; ".
    std::string shown;
    const std::string joiner = Tr("、");
    while (true) {
        const std::size_t end = reason.find("; ");
        // On the last part end is npos, and substr then takes everything that remains.
        const std::string_view part = reason.substr(0, end);
        const std::optional<std::string> known = Known(part);
        if (!known) return std::string(whole);
        shown += *known;
        if (end == std::string_view::npos) return shown;
        shown += joiner;
        reason.remove_prefix(end + 2);
    }
}
