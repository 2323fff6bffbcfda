// The whole program's run: start-up, the frame loop until it ends, then the
// records and the kit's shutdown.
#include "app/app.h"
#include "platform/kit.h"

namespace {

// The run the kit ends at once if the display goes away.
const GameSession* runningSession = nullptr;
const KeptRun* runningKeys = nullptr;

void writeRunningRecords() {
    if (runningSession == nullptr) return;
    const bool kept = writeRecords(*runningSession);
    if (runningKeys != nullptr) keepRun(*runningSession, *runningKeys, nullptr, kept);
}

}  // namespace

StartFrom startFromOf(const GameStart& how) {
    StartFrom from;
    if (!how.daily.empty()) {
        from.reseed = true;
        from.seed = runs::dailySeed(how.daily);
    }
    if (how.raced != nullptr) {
        from.reseed = true;
        from.seed = how.raced->header.seed;
    }
    return from;
}

int gameMain(const GameStart& how) {
    GameSession session;
    AssetSet assets;
    const StartResult start = startUp(session, assets, startFromOf(how));
    if (start != StartResult::Started) {
        // No play took place: nothing is written, and the folder keeps no
        // trace of the attempt.
        kit::shutdownKit();
        return start == StartResult::AnotherCopy ? 0 : kExitStartFailed;
    }
    static KeptRun run;
    run = KeptRun{};
    beginKeptRun(run);
    run.header.daily = how.daily;
    runningSession = &session;
    runningKeys = &run;
    kit::setSuddenEndWriter(writeRunningRecords);
    while (runFrame(session, assets, &run.keys, how.ghost) == FrameResult::Continue) {
    }
    kit::setSuddenEndWriter(nullptr);
    runningSession = nullptr;
    runningKeys = nullptr;
    const bool kept = writeRecords(session);
    keepRun(session, run, nullptr, kept);
    kit::shutdownKit();
    return 0;
}
