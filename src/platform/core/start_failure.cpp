/*
 * Puts the system's words in parentheses only when given, avoiding an empty pair.
 */
#include "platform/core/start_failure.h"

std::string startFailureLine(const std::string& cause, const std::string& systemWords) {
    std::string line = "kestravon: cannot start: " + cause;
    if (!systemWords.empty()) line += " (" + systemWords + ")";
    return line;
}
