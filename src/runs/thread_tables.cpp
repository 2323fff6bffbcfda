#include "runs/thread_tables.h"

#include <cstring>
#include <memory>

#include "persist/persist.h"
#include "play/play.h"

namespace {

// 4.8 MB a thread, on the heap: thread-local storage of that size would be
// taken from every thread's stack, also of threads that never simulate.
// Made on the thread's first use, zero as at program start.
struct Owned {
    std::unique_ptr<PlayTables> play = std::make_unique<PlayTables>();
    std::unique_ptr<SaveRecordData> save = std::make_unique<SaveRecordData>();
};

Owned& owned() {
    thread_local Owned tables;
    return tables;
}

}  // namespace

PlayTables& threadPlayTables() { return *owned().play; }
SaveRecordData& threadSaveRecord() { return *owned().save; }

namespace runs {

void freshThreadTables() {
    std::memset(owned().play.get(), 0, sizeof(PlayTables));
    std::memset(owned().save.get(), 0, sizeof(SaveRecordData));
}

}  // namespace runs
