/*
 * Reads run files from disk and either checks them for playback or packs them into a web link.
 * Both ways go through loadRunFile, which reads the raw bytes and then parses them; runLink
 * encodes those same bytes into the link, while loadPlayableRun goes on to compare the rules
 * version. Failures come back as false with a text saying why, and nothing is printed here. The
 * UTC date that names a daily course is made here as well.
 */
#include "app/run_link.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "app/app.h"

#include "runs/run_file.h"

std::string base64Url(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // The exact length without padding, 4 digits per 3 bytes rounded up: 1 byte gives 6 / 3 = 2, 2
    // bytes give 10 / 3 = 3.
    out.reserve((size * 4 + 2) / 3);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) out += kDigits[(v >> k) & 63];
    }
    if (size - i == 1) {
        const std::uint32_t v = bytes[i] << 16;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
    } else if (size - i == 2) {
        const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        for (int k = 18; k >= 6; k -= 6) out += kDigits[(v >> k) & 63];
    }
    return out;
}

namespace {

bool readFile(const char* path, std::vector<std::uint8_t>& bytes, std::string& why) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        why = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    std::uint8_t chunk[1 << 14];
    std::size_t n = 0;
    // A run of a million frames stays far below this.
    constexpr std::size_t kLargest = 64u << 20;
    // The limit is tested after each read, so a file of exactly 64 MiB is accepted and a larger
    // one stops the loop at most one chunk past it.
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && bytes.size() <= kLargest)
        bytes.insert(bytes.end(), chunk, chunk + n);
    // Asked before fclose, since fread returns 0 for an error and for the end alike.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || bytes.size() > kLargest) {
        why = std::string("cannot read ") + path + (failed ? "" : ": far too large for a run file");
        return false;
    }
    return true;
}

bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

bool loadRunFile(const char* path, std::vector<std::uint8_t>& bytes, runs::RunFile& run, std::string& why) {
    if (!readFile(path, bytes, why)) return false;
    if (runs::readRunFile(bytes.data(), bytes.size(), run, why) != runs::ReadStatus::Read) {
        why = std::string(path) + ": " + why;
        return false;
    }
    return true;
}

bool runLink(const char* path, const std::string& site, std::string& link, std::string& why) {
    std::vector<std::uint8_t> bytes;
    runs::RunFile run;
    if (!loadRunFile(path, bytes, run, why)) return false;
    if (site.empty()) {
        why = "no site to link to: give one with --site URL (this build has none built in)";
        return false;
    }
    // Only a web address: the link is pasted into browsers and messages.
    if (site.rfind("https://", 0) != 0 && site.rfind("http://", 0) != 0) {
        why = "the site " + site + " is not an http:// or https:// address";
        return false;
    }
    // A '#' in the site would begin the fragment too early, and after a '?' the page name added
    // below would land in the query.
    for (char c : site) {
        if (c == '#' || c == '?' || static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
            why = "the site " + site + " is not a plain address (no spaces, '?' or '#')";
            return false;
        }
    }
    std::string page = site;
    // A site ending in "/play" gets "/index.html", "/play/" gets "index.html", and "/play.html"
    // stays as it is.
    if (!endsWith(page, ".html")) page += endsWith(page, "/") ? "index.html" : "/index.html";
    // Browsers do not send the part after '#' to the server, so the run stays out of the page
    // request.
    link = page + "#run=" + base64Url(bytes.data(), bytes.size());
    return true;
}

bool loadPlayableRun(const char* path, runs::RunFile& run, const char* doing, std::string& line) {
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!loadRunFile(path, bytes, run, why)) {
        line = "kestravon: cannot " + std::string(doing) + " " + why;
        return false;
    }
    // A well-formed file is still refused when its rules version differs, older or newer alike.
    if (run.header.rules != runs::kRulesVersion) {
        line = std::string("kestravon: cannot ") + doing + " " + path + ": it is a run of rules version " +
               std::to_string(run.header.rules) + "; this game plays rules version " +
               std::to_string(runs::kRulesVersion) + " (KESTRAVON " + KESTRAVON_VERSION + ")";
        return false;
    }
    return true;
}

std::string utcDate() {
    const std::time_t now = std::time(nullptr);
    std::tm day{};
#ifdef _WIN32
    // The Windows call takes the result first and the time second, the reverse of gmtime_r.
    gmtime_s(&day, &now);
#else
    gmtime_r(&now, &day);
#endif
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}
