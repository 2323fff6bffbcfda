/*
 * Turns a raw name into the one form the board accepts, or refuses it with a reason in `why`. The
 * byte length is checked first, then the text is composed to NFC, and only the composed text is
 * walked, counted and judged. The first rule broken ends the work.
 */
#include "names.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace board {

std::optional<std::string> normaliseName(std::string_view raw, std::string& why) {
    if (raw.empty()) {
        why = "a name is needed";
        return std::nullopt;
    }
    // A cheap bound of 256 bytes before any Unicode work; twenty composed characters need at most
    // 80, which leaves room for decomposed input.
    if (raw.size() > 4 * 64) {
        why = "the name is too long";
        return std::nullopt;
    }
    utf8proc_uint8_t* out = nullptr;
    utf8proc_ssize_t n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(raw.data()),
                                      utf8proc_ssize_t(raw.size()), &out,
                                      utf8proc_option_t(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (n < 0) {
        why = "the name is not UTF-8";
        return std::nullopt;
    }
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
    std::string name(reinterpret_cast<const char*>(out), std::size_t(n));
    int characters = 0;
    bool visible = false;
    // Counts code points after composition: "e" followed by U+0301 has become one, so it counts as
    // 1.
    for (utf8proc_ssize_t at = 0; at < n;) {
        utf8proc_int32_t c;
        utf8proc_ssize_t len = utf8proc_iterate(out + at, n - at, &c);
        if (len <= 0) {
            why = "the name is not UTF-8";
            return std::nullopt;
        }
        at += len;
        ++characters;
        switch (utf8proc_category(c)) {
        case UTF8PROC_CATEGORY_CC:
        case UTF8PROC_CATEGORY_CF:
        case UTF8PROC_CATEGORY_CS:
        case UTF8PROC_CATEGORY_CO:
        case UTF8PROC_CATEGORY_CN:
        case UTF8PROC_CATEGORY_ZL:
        case UTF8PROC_CATEGORY_ZP:
            why = "the name holds a control or formatting character";
            return std::nullopt;
        // Spaces count towards the length but show nothing, so a name made only of them is refused
        // below.
        case UTF8PROC_CATEGORY_ZS: break;
        default: visible = true;
        }
    }
    if (characters > kMaxNameCharacters) {
        why = "a name is at most 20 characters";
        return std::nullopt;
    }
    if (!visible) {
        why = "a name must show something";
        return std::nullopt;
    }
    return name;
}

}  // namespace board
