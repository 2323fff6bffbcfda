/*
 * Turns a method and a path into a Route by comparing text alone. Exact paths are tried first,
 * then the prefixes, whose remainder must pass a strict check before the route is built; a
 * remainder that fails leaves the route NotFound, whatever the method. The method is weighed only
 * once the path is known, so a malformed id is NotFound while a well-formed one with POST is
 * WrongMethod. Paths are compared as given, so a query string has to be cut off beforehand.
 */
#include "routes.h"

#include "text_out.h"

namespace board {

std::optional<std::int64_t> parseId(std::string_view s) {
    // Eighteen digits reach at most 10^18 - 1, below 2^63, so the sum in the loop cannot overflow.
    // Refusing a first '0' also refuses "0" itself and leaves one spelling for each id.
    if (s.empty() || s.size() > 18 || s[0] == '0') return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<std::int64_t> parseCount(std::string_view s, std::int64_t max) {
    // Unlike parseId this takes "0" and leading zeros, so "007" gives 7; the length limit again
    // rules out overflow.
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > max) return std::nullopt;
    return v;
}

namespace {

bool isGet(std::string_view m) { return m == "GET" || m == "HEAD"; }

Route only(Route::Kind kind, bool methodOk, const char* allow) {
    Route r;
    r.kind = methodOk ? kind : Route::WrongMethod;
    r.allow = allow;
    return r;
}

// A site path: plain segments of letters, digits, '-', '_' and '.', none
// starting with '.', so nothing climbs out of the site folder or reaches a
// hidden file.
bool sitePath(std::string_view rest, std::string& out) {
    if (rest.empty()) rest = "index.html";
    if (rest.size() > 256) return false;
    std::size_t start = 0;
    // The bound is <= so that a trailing '/' is seen as an empty last segment and refused: for
    // "a/" start becomes 2, equal to the size. For "a/b" the last end is 3, start becomes 4 and
    // the loop ends.
    while (start <= rest.size()) {
        std::size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view seg = rest.substr(start, end - start);
        if (seg.empty() || seg[0] == '.') return false;
        for (char c : seg) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.';
            if (!ok) return false;
        }
        start = end + 1;
    }
    out = std::string(rest);
    return true;
}

}  // namespace

Route parseRoute(std::string_view method, std::string_view path) {
    bool get = isGet(method), post = method == "POST";
    if (path == "/") return only(Route::Home, get, "GET, HEAD");
    if (path == "/api/runs") return only(Route::Submit, post, "POST");
    if (path == "/submit") return only(Route::FormSubmit, post, "POST");
    if (path == "/board-send.js") return only(Route::SendScript, get, "GET, HEAD");

    Route r;
    constexpr std::string_view runs = "/api/runs/", pages = "/runs/", boards = "/api/boards/",
                               play = "/play/";
    if (path.starts_with(runs) || path.starts_with(pages)) {
        bool api = path.starts_with(runs);
        auto id = parseId(path.substr(api ? runs.size() : pages.size()));
        if (!id) return r;
        // only() returns a fresh Route, so the id has to be set after it.
        r = only(api ? Route::RunFile : Route::RunPage, get, "GET, HEAD");
        r.id = *id;
        return r;
    }
    if (path.starts_with(boards)) {
        std::string_view rest = path.substr(boards.size());
        BoardKey key;
        if (rest == "all") {
            key.kind = BoardKey::All;
        } else if (rest.starts_with("daily/") && isDay(rest.substr(6))) {
            key.kind = BoardKey::Daily;
            key.day = std::string(rest.substr(6));
        } else if (rest.size() == 7 && rest.starts_with("stage/") && rest[6] >= '1' && rest[6] <= '4') {
            key.kind = BoardKey::Stage;
            key.stage = rest[6] - '0';
        } else {
            return r;
        }
        r = only(Route::Board, get, "GET, HEAD");
        r.board = key;
        return r;
    }
    if (path == "/play") {
        r = only(Route::Site, get, "GET, HEAD");
        r.sitePath = "index.html";
        return r;
    }
    if (path.starts_with(play)) {
        std::string checked;
        if (!sitePath(path.substr(play.size()), checked)) return r;
        r = only(Route::Site, get, "GET, HEAD");
        r.sitePath = checked;
        return r;
    }
    return r;
}

}  // namespace board
