#include "rate_limit.h"

#include <algorithm>

namespace board {

namespace {
// Past this many addresses, the full buckets (nothing to remember) are let go,
// so a crowd of addresses cannot grow the table without end.
constexpr std::size_t kPruneAbove = 100000;
}

bool RateLimit::take(const std::string& address, std::chrono::steady_clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto refill = [&](Bucket& b) {
        double minutes = std::chrono::duration<double>(now - b.at).count() / 60.0;
        b.tokens = std::min(perMinute_, b.tokens + minutes * perMinute_);
        b.at = now;
    };
    if (buckets_.size() > kPruneAbove) {
        for (auto it = buckets_.begin(); it != buckets_.end();) {
            refill(it->second);
            it = it->second.tokens >= perMinute_ ? buckets_.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{perMinute_, now});
    Bucket& b = it->second;
    if (!fresh) refill(b);
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

}  // namespace board
