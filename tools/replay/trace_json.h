// Appending JSON pieces to a reused buffer; doubles read back bit-exact.
#pragma once

#include <string>

void jsonDouble(std::string& out, double v);   // %.17g; null for NaN and infinities
void jsonInt(std::string& out, long long v);
void jsonString(std::string& out, const char* text, std::size_t length);
inline void jsonString(std::string& out, const std::string& text) {
    jsonString(out, text.data(), text.size());
}
