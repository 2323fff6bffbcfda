// The board's request reading: the route of a method and path, a player's
// name, the counts of a query. Besides not crashing, what comes out must keep
// its promises: a site path never climbs out, a name stays what it was made.
#include "names.h"
#include "routes.h"
#include "text_out.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t cut = input.find('\n');
    std::string path = input.substr(0, cut), name = cut == std::string::npos ? "" : input.substr(cut + 1);
    static const char* const methods[] = {"GET", "POST", "HEAD", "DELETE"};
    board::Route r = board::parseRoute(methods[size % 4], path);
    if (r.kind == board::Route::Site) {
        // No segment is "." or ".." (or hidden): none starts with a dot.
        if (r.sitePath.empty() || r.sitePath[0] == '/' || r.sitePath[0] == '.' ||
            r.sitePath.find("/.") != std::string::npos || r.sitePath.find("//") != std::string::npos)
            std::abort();
    }
    if ((r.kind == board::Route::RunFile || r.kind == board::Route::RunPage) && r.id <= 0) std::abort();
    if (r.kind == board::Route::Board && r.board.kind == board::BoardKey::Stage &&
        (r.board.stage < 1 || r.board.stage > 4))
        std::abort();
    board::parseId(path);
    board::parseCount(path, 100);

    std::string why;
    if (auto n = board::normaliseName(name, why)) {
        // Normal form is stable: a kept name is accepted again unchanged.
        std::string again;
        auto twice = board::normaliseName(*n, again);
        if (!twice || *twice != *n) std::abort();
        if (board::htmlEscape(*n).find_first_of("<>\"'") != std::string::npos) std::abort();
        if (board::jsonString(*n).find_first_of("<>\n") != std::string::npos) std::abort();
    }
    return 0;
}
