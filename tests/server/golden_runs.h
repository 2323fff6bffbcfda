// The runs branch's golden run files, and runs made from them: the same run
// with another header (a different file, the same result), an edited footer,
// another rules version.
#pragma once

#include "runs/run_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace board_test {

inline std::vector<std::uint8_t> goldenRun(const std::string& name) {
    std::ifstream in(std::string(KESTRAVON_GOLDEN_RUNS) + "/" + name, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) throw std::runtime_error("no golden run " + name);
    return bytes;
}

inline std::string asString(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Rewrites a run through `edit`, checksum made right again.
template <class Edit>
std::vector<std::uint8_t> rewritten(const std::vector<std::uint8_t>& bytes, Edit edit) {
    runs::RunFile run;
    std::string why;
    if (runs::readRunFile(bytes.data(), bytes.size(), run, why) != runs::ReadStatus::Read)
        throw std::runtime_error("golden run unreadable: " + why);
    edit(run);
    return runs::writeRunFile(run);
}

// The same keys on the same course, started at another second: a different
// file with the same result.
inline std::vector<std::uint8_t> startedAnotherTime(const std::vector<std::uint8_t>& bytes, int n) {
    return rewritten(bytes, [n](runs::RunFile& r) {
        r.header.startedAt = {2026, 1 + n / (28 * 24 * 3600) % 12, 1 + n / (24 * 3600) % 28,
                              n / 3600 % 24, n / 60 % 60, n % 60};
    });
}

}  // namespace board_test
