/*
 * Holds the registered function in an atomic pointer, beside a flag whose atomic exchange lets
 * only the first caller through, even when two threads arrive together.
 */
#include "platform/core/sudden_end.h"

#include <atomic>

#include "platform/kit.h"

namespace {

std::atomic<void (*)()> writer{nullptr};
std::atomic<bool> written{false};

}  // namespace

namespace kit {

void setSuddenEndWriter(void (*writeRecords)()) { writer.store(writeRecords); }

}  // namespace kit

namespace suddenend {

bool writeRecords() {
    if (written.exchange(true)) return false;
    void (*write)() = writer.load();
    if (write == nullptr) return false;
    write();
    return true;
}

}  // namespace suddenend
