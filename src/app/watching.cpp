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

int watchMain(const runs::RunFile& run) {
    const std::string title = "KESTRAVON watching the run of " + runs::formatStartedAt(run.header.startedAt);
    GameSession session;
    AssetSet assets;
    StartFrom from;
    from.save = run.header.save.data();
    from.reseed = true;
    from.seed = run.header.seed;
    from.watching = true;
    from.windowText = title.c_str();
    const StartResult start = startUp(session, assets, from);
    if (start != StartResult::Started) {
        kit::shutdownKit();
        return start == StartResult::AnotherCopy ? 0 : kExitStartFailed;
    }

    runs::KeyPlayback keys(run.changes);
    bool paused = false;
    std::int32_t pauseLatch = 0;
    std::uint32_t frames = 0;
    bool going = true;
    bool ended = false;   // the run ended by itself (Enter after the last stage)
    while (going && frames < run.result.frames) {
        if (paused) {
            // The picture stays; only the window's keys are looked at.
            going = kit::presentFrame() == 0 && kit::processMessages() == 0;
        } else {
            kit::setFrameSpeed(kit::keyDown(kKeyRight) ? kFastSpeed : 1);
            kit::replaceKeys(kPlayedKeys, kPlayedKeyCount, keys.next());
            const FrameResult result = runFrame(session, assets);
            going = result == FrameResult::Continue;
            ended = result == FrameResult::Finished;
            ++frames;
        }
        if (kit::keyDown(kit::kKeyEscape)) going = false;
        if (actOncePerPress(kit::keyDown(kKeyP), pauseLatch)) paused = !paused;
    }
    // A run the window closed showed its last picture before it ended.
    if (going && !ended) kit::presentFrame();
    kit::replaceKeys(nullptr, 0, 0);
    kit::setFrameSpeed(1);
    // Watching is not playing: no save, no board entry, no run file.
    kit::shutdownKit();
    return 0;
}
