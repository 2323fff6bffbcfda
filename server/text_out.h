// Writing JSON and HTML by hand: strings escaped, numbers exact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// A JSON string literal, quotes included; markup characters are escaped too,
// so the text is safe inside a page's script as well.
std::string jsonString(std::string_view s);
// The shortest text that reads back as the same double; null when not finite.
std::string jsonNumber(double v);
// Text for HTML content and attribute values (both quote kinds escaped).
std::string htmlEscape(std::string_view s);
// A score as the game prints it ("%.0f").
std::string scoreText(double v);
std::string base64url(const std::vector<std::uint8_t>& bytes);
// "YYYY-MM-DD" and "YYYY-MM-DDTHH:MM:SSZ" of a time in microseconds (UTC).
std::string utcDay(std::int64_t micros);
std::string utcTime(std::int64_t micros);
// A strict, real calendar day "YYYY-MM-DD".
bool isDay(std::string_view s);

}  // namespace board
