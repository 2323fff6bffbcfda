// The kit's random numbers: MT19937 and an unbiased draw on 0..n.
// std::mt19937's output is fixed by the standard; the reduction to a range is
// our own (rejection sampling), so the same seed gives the same course with
// every compiler and standard library.
#pragma once

#include <cstdint>
#include <random>

class KitRandom {
public:
    void seed(std::uint32_t s) {
        seed_ = s;
        engine_.seed(s);
    }
    std::uint32_t seedUsed() const { return seed_; }
    // Uniform on 0..n inclusive; n < 0 gives 0.
    int next(int n);

private:
    std::mt19937 engine_{5489u};
    std::uint32_t seed_ = 5489u;
};
