// The board's pages, written on the server so a shared link shows its
// preview without JavaScript. Every name is escaped wherever it appears.
#pragma once

#include "store.h"

#include <string>
#include <vector>

namespace board {

std::string homePage(const std::vector<Entry>& all, const std::string& today,
                     const std::vector<Entry>& daily);
// `runLink`: the run in base64url for the browser build's address, empty when
// the board serves no browser build.
std::string runPage(const Entry& run, std::int64_t rank, std::optional<std::int64_t> dailyRank,
                    const std::string& runLink);
std::string messagePage(const std::string& title, const std::string& message);

}  // namespace board
