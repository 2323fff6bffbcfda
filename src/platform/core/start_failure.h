// The one line a start that failed tells the player, worded alike on every
// backend: what failed, then the system's own words where it gave some.
#pragma once

#include <string>

std::string startFailureLine(const std::string& cause, const std::string& systemWords = {});
