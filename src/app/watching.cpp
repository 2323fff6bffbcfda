#include <string>

#include "app/app.h"
#include "platform/kit.h"

namespace {

// The window's own keys while watching, never part of a run.
constexpr int kKeyP = 25;
constexpr int kKeyRight = 205;
constexpr int kFastSpeed = 4;

// Played from the file: the keys the rules read. F1 stays the player's, so a
// screenshot is taken when the watcher asks, never when the run did.
constexpr int kPlayedKeys[] = {kit::kKeySpace, kit::kKeyEnter, kit::kKeyLeftShift, kit::kKeyRightShift,
                               kit::kKeyV};
constexpr int kPlayedKeyCount = 5;
static_assert(runs::kRunKeys[4] == kit::kKeyV && runs::kRunKeys[5] == kit::kKeyF1);

}  // namespace

StartResult startWatching(RunWatch& w) {
    w.title = "KESTRAVON watching the run of " + runs::formatStartedAt(w.run.header.startedAt);
    StartFrom from;
    from.save = w.run.header.save.data();
    from.reseed = true;
    from.seed = w.run.header.seed;
    from.watching = true;
    from.windowText = w.title.c_str();
    return startUp(w.session, w.assets, from);
}

bool watchFrame(RunWatch& w) {
    if (!w.going || w.frames >= w.run.result.frames) return false;
    if (w.paused) {
        // The picture stays; only the window's keys are looked at.
        w.going = kit::presentFrame() == 0 && kit::processMessages() == 0;
    } else {
        kit::setFrameSpeed(kit::keyDown(kKeyRight) ? kFastSpeed : 1);
        kit::replaceKeys(kPlayedKeys, kPlayedKeyCount, w.keys.next());
        const FrameResult result = runFrame(w.session, w.assets);
        w.going = result == FrameResult::Continue;
        w.ended = result == FrameResult::Finished;
        ++w.frames;
    }
    if (kit::keyDown(kit::kKeyEscape)) w.going = false;
    if (actOncePerPress(kit::keyDown(kKeyP), w.pauseLatch)) w.paused = !w.paused;
    return w.going && w.frames < w.run.result.frames;
}

void stopWatching(RunWatch& w) {
    // A run the window closed showed its last picture before it ended.
    if (w.going && !w.ended) kit::presentFrame();
    kit::replaceKeys(nullptr, 0, 0);
    kit::setFrameSpeed(1);
    // Watching is not playing: no save, no board entry, no run file.
    kit::shutdownKit();
}

int watchMain(const runs::RunFile& run) {
    RunWatch watch(run);
    const StartResult start = startWatching(watch);
    if (start != StartResult::Started) {
        kit::shutdownKit();
        return start == StartResult::AnotherCopy ? 0 : kExitStartFailed;
    }
    while (watchFrame(watch)) {
    }
    stopWatching(watch);
    return 0;
}
