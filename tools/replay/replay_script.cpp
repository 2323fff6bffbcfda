/*
 * Turns the text of a key script into key holds and tells, iteration by iteration, which scan
 * codes are down. parseKeyScript splits the text into lines and fields, checks them with parseInt
 * and parseKey, and stops at the first bad one. KeySchedule takes the resulting holds, sorts its
 * own copy by start and moves forward through it, so keysAt must be asked for iterations in rising
 * order.
 */
#include "replay_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace {

struct NamedKey {
    const char* name;
    int scanCode;
};
// Names are kept in upper case because parseKey converts the token before comparing. The error
// text for an unknown key lists them again.
constexpr NamedKey kKeyNames[] = {
    {"ENTER", 28}, {"SPACE", 57}, {"V", 47}, {"LSHIFT", 42}, {"RSHIFT", 54}, {"F1", 59},
};

// Digits only, so signs are refused. A number too big for long is caught by errno and a smaller
// excess by max, which makes the cast to int exact on systems with either size of long.
bool parseInt(const std::string& token, long min, long max, int& out) {
    if (token.empty()) return false;
    for (char c : token) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(token.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseKey(const std::string& token, int& scanCode) {
    // A leading digit commits the token to being a number, so "28" and "enter" both give 28 while
    // "1A" is refused. An empty token matches no name, which rejects "V,,F1" and a trailing comma.
    if (!token.empty() && std::isdigit(static_cast<unsigned char>(token[0])))
        return parseInt(token, 0, 255, scanCode);
    std::string upper = token;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const NamedKey& k : kKeyNames) {
        if (upper == k.name) {
            scanCode = k.scanCode;
            return true;
        }
    }
    return false;
}

}  // namespace

bool parseKeyScript(const std::string& text, std::vector<ScriptHold>& holds, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        // Only a line without a comment can still end in the carriage return of a CRLF file;
        // removing it keeps it out of the quoted line in the error message.
        if (!line.empty() && line.back() == '\r') line.pop_back();

        std::istringstream fields(line);
        std::vector<std::string> tokens;
        // Fields are split at white space, so a key list must not contain any: "1 5 V, F1" has
        // four fields and is refused.
        for (std::string t; fields >> t;) tokens.push_back(t);
        if (tokens.empty()) continue;

        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (tokens.size() != 3) {
            error = where + "expected FIRST LAST KEY[,KEY...], got \"" + line + "\"";
            return false;
        }
        ScriptHold hold{};
        if (!parseInt(tokens[0], 1, INT_MAX, hold.first)) {
            error = where + "FIRST \"" + tokens[0] + "\" is not an iteration number (1 or more)";
            return false;
        }
        if (!parseInt(tokens[1], 1, INT_MAX, hold.last)) {
            error = where + "LAST \"" + tokens[1] + "\" is not an iteration number (1 or more)";
            return false;
        }
        if (hold.last < hold.first) {
            error = where + "LAST " + tokens[1] + " is before FIRST " + tokens[0];
            return false;
        }
        std::size_t start = 0;
        const std::string& keys = tokens[2];
        // For "SPACE,V" the comma at 5 yields SPACE and moves start to 6; the next search finds
        // none, so V is the rest and the loop ends.
        while (true) {
            const std::size_t comma = keys.find(',', start);
            const std::string key = keys.substr(start, comma == std::string::npos ? std::string::npos
                                                                                 : comma - start);
            int scanCode = 0;
            if (!parseKey(key, scanCode)) {
                error = where + "unknown key \"" + key +
                        "\" (use a scan code 0-255 or ENTER, SPACE, V, LSHIFT, RSHIFT, F1)";
                return false;
            }
            hold.scanCodes.push_back(scanCode);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        holds.push_back(std::move(hold));
    }
    return true;
}

KeySchedule::KeySchedule(const std::vector<ScriptHold>& holds) : byFirst_(holds) {
    // Stable, so holds with the same start keep their script order and the key list comes out the
    // same on every system.
    std::stable_sort(byFirst_.begin(), byFirst_.end(),
                     [](const ScriptHold& a, const ScriptHold& b) { return a.first < b.first; });
}

const std::vector<int>& KeySchedule::keysAt(int n) {
    bool changed = false;
    while (nextStart_ < byFirst_.size() && byFirst_[nextStart_].first <= n) {
        // Points into byFirst_, which must not be resized or reordered from now on.
        active_.push_back(&byFirst_[nextStart_++]);
        changed = true;
    }
    // A hold of 3..5 is added at n = 3 and leaves at n = 6, the first n beyond its last.
    const auto ended = std::remove_if(active_.begin(), active_.end(),
                                      [n](const ScriptHold* h) { return h->last < n; });
    if (ended != active_.end()) {
        active_.erase(ended, active_.end());
        changed = true;
    }
    if (changed) {
        keys_.clear();
        for (const ScriptHold* h : active_) {
            for (int k : h->scanCodes) {
                // Overlapping holds may name the same key. It is listed once and stays down until
                // the last of them ends.
                if (std::find(keys_.begin(), keys_.end(), k) == keys_.end()) keys_.push_back(k);
            }
        }
    }
    return keys_;
}
