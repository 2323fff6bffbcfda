// The threads that re-simulate submitted runs: a fixed number, a bounded
// queue, and a lower priority than the threads answering reads, so
// submissions cannot take the cores the board's readers need.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace board {

unsigned availableCores();

class VerifierPool {
public:
    VerifierPool(unsigned threads, std::size_t queueLimit);
    ~VerifierPool() { stop(); }
    // Takes no more; finishes what is queued, then joins. Harmless twice.
    void stop();
    // False when the queue is full: the caller answers "busy".
    bool submit(std::function<void()> job);
    unsigned threads() const { return unsigned(threads_.size()); }
    // max(1, cores - 1): one core stays with the readers.
    static unsigned defaultThreads();

private:
    void work();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::size_t queueLimit_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace board
