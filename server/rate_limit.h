// Submissions per address: a bucket of `perMinute` tokens refilled evenly
// over the minute. The only state a server keeps of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace board {

class RateLimit {
public:
    explicit RateLimit(double perMinute) : perMinute_(perMinute) {}
    // Takes one token for `address` at `now`; false when it has none left.
    bool take(const std::string& address, std::chrono::steady_clock::time_point now);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point at;
    };
    double perMinute_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace board
