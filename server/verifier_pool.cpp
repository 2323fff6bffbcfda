/*
 * Runs submitted jobs on a fixed set of threads. submit() puts a job at the back of a bounded
 * queue and wakes one worker; work() takes from the front, so jobs start in the order they were
 * accepted. One mutex guards the queue and the stop flag.
 */
#include "verifier_pool.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <unistd.h>

namespace board {

VerifierPool::VerifierPool(unsigned threads, std::size_t queueLimit) : queueLimit_(queueLimit) {
    for (unsigned k = 0; k < (threads ? threads : 1); ++k) threads_.emplace_back([this] { work(); });
}

void VerifierPool::stop() {
    {
        // Set under the mutex: otherwise a worker between its check and its sleep could miss the
        // notify, and the join would hang.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

unsigned availableCores() {
    // The cores this process may run on (taskset, cgroups' cpusets), not all
    // the machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned VerifierPool::defaultThreads() {
    unsigned cores = availableCores();
    return cores > 1 ? cores - 1 : 1;
}

bool VerifierPool::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= queueLimit_) return false;
        queue_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void VerifierPool::work() {
    // Linux gives each thread its own nice value: the verifiers yield to readers.
    setpriority(PRIO_PROCESS, gettid(), 10);
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Empty here means stopping: queued jobs are taken before a worker leaves.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Run with the mutex released, so submit() and the other workers go on meanwhile.
        job();
    }
}

}  // namespace board
