#include "runs/thread_tables.h"

#include <cstring>
#include <memory>

#include "persist/persist.h"
#include "play/play.h"

thread_local PlayTables* threadPlayTables = nullptr;
thread_local SaveRecordData* threadSaveRecord = nullptr;

namespace runs {

void freshThreadTables() {
    // 4.8 MB a thread, on the heap: thread-local storage of that size would be
    // taken from every thread's stack, also of threads that never simulate.
    struct Owned {
        std::unique_ptr<PlayTables> play;
        std::unique_ptr<SaveRecordData> save;
    };
    thread_local Owned owned;
    if (!owned.play) {
        owned.play = std::make_unique<PlayTables>();
        owned.save = std::make_unique<SaveRecordData>();
        threadPlayTables = owned.play.get();
        threadSaveRecord = owned.save.get();
        return;
    }
    std::memset(owned.play.get(), 0, sizeof(PlayTables));
    std::memset(owned.save.get(), 0, sizeof(SaveRecordData));
}

}  // namespace runs
