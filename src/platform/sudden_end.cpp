/*
 * Keeps one registered callback and runs it at most once, whichever thread asks first.
 */
#include "platform/sudden_end.h"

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

void writeRecords() {
    // Set before the writer is read, so a call with none registered uses up the single run.
    if (written.exchange(true)) return;
    if (void (*write)() = writer.load(); write != nullptr) write();
}

}  // namespace suddenend
