// Players' names: 1 to 20 characters of printable Unicode, kept in NFC.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace board {

inline constexpr int kMaxNameCharacters = 20;

// The name in NFC, or nothing with `why` said: not UTF-8, empty, too long, or
// holding a control, formatting, separator-of-lines, private or unassigned
// character.
std::optional<std::string> normaliseName(std::string_view raw, std::string& why);

}  // namespace board
