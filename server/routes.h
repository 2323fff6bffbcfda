// What a request asks for, from its method and path alone. Nothing here
// touches a file or the database, so it is fuzzed on its own.
#pragma once

#include "store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

struct Route {
    enum Kind {
        NotFound,
        WrongMethod,  // a known path, another method
        Submit,       // POST /api/runs
        FormSubmit,   // POST /submit (the home page's form)
        Board,        // GET /api/boards/...
        RunFile,      // GET /api/runs/ID
        Home,         // GET /
        RunPage,      // GET /runs/ID
        SendScript,   // GET /board-send.js
        Site,         // GET /play/...
    } kind = NotFound;
    BoardKey board;
    std::int64_t id = 0;
    std::string sitePath;  // under /play/: checked segments joined by '/'
    const char* allow = "";
};

Route parseRoute(std::string_view method, std::string_view path);

// A run id as it appears in a path or query: decimal digits, no sign, no
// leading zero, below 2^63.
std::optional<std::int64_t> parseId(std::string_view s);
// A non-negative count no larger than `max`.
std::optional<std::int64_t> parseCount(std::string_view s, std::int64_t max);

}  // namespace board
