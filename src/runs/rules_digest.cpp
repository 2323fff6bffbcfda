/*
 * Folds the end state of a run into one 64-bit number and packs it with the scores as the run's
 * result. Each value's bytes go through a single running hash, so the order and width of the
 * fields are part of the number. Besides the session it is given, the code reads the shared
 * course, coin, trail and save tables, so it must run while they still hold that run's state.
 */
#include "runs/rules_digest.h"

#include <cstring>

#include "persist/persist.h"
#include "play/play.h"

namespace runs {

namespace {

// The hash carries over from call to call with no separators, so moving, adding or dropping one
// field changes the final value.
class Fnv64 {
public:
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            hash_ ^= b[i];
            hash_ *= 0x100000001B3ull;
        }
    }
    // The values' memory images are little-endian on every build of the game.
    void i32(std::int32_t v) { bytes(&v, 4); }
    void u32(std::uint32_t v) { bytes(&v, 4); }
    // Takes the bits, not the numeric value: 0.0 and -0.0 give different digests, and so does a
    // difference in the last bit.
    void f64(double v) { bytes(&v, 8); }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xCBF29CE484222325ull;
};

}  // namespace

std::uint64_t rulesDigest(const GameSession& s) {
    Fnv64 h;
    h.i32(s.scene);
    h.f64(s.titleFadeAlpha);
    h.f64(s.logoOffset);
    h.f64(s.promptOffset);
    h.f64(s.titleFrame);
    h.i32(s.startRequested);
    h.i32(s.startDelayFrames);
    h.f64(s.layoutWidth);
    h.f64(s.layoutHeight);
    h.i32(s.frameIndex);
    h.i32(s.stageIndex);
    h.i32(s.columnCount);
    h.f64(s.distance);
    h.f64(s.speed);
    h.f64(s.speedDivisor);
    h.f64(s.height);
    h.f64(s.verticalVelocity);
    h.i32(s.playerX);
    h.f64(s.twistAngle);
    h.f64(s.twistSpeed);
    h.i32(s.jumpKeyHeld);
    h.i32(s.jumpSoundIndex);
    h.i32(s.overSoundPlayed);
    h.i32(s.lives);
    h.i32(s.invincible);
    h.i32(s.invincibleFrames);
    h.i32(s.countdown);
    h.i32(s.countdownFrames);
    h.i32(s.running);
    h.i32(s.gameOver);
    h.i32(s.stageClear);
    h.f64(s.overlayAlpha);
    h.f64(s.recordBlink);
    h.f64(s.coinBonus);
    for (double score : s.stageScores) h.f64(score);
    for (std::int32_t cleared : s.stageCleared) h.i32(cleared);
    h.i32(s.viewMode);
    h.i32(s.viewKeyLatch);

    // A negative count hashes no columns and one above the capacity stops at the tables' end; the
    // unclamped count has already gone in above.
    const int columns = s.columnCount < 0 ? 0 : (s.columnCount > kTableCapacity ? kTableCapacity : s.columnCount);
    for (int i = 0; i < columns; ++i) {
        h.i32(CourseTable.kind[i]);
        h.i32(CourseTable.row1[i]);
        h.i32(CourseTable.row2[i]);
    }
    for (int i = 0; i < columns; ++i) {
        h.f64(CoinTable.angle[i]);
        h.f64(CoinTable.taken[i]);
    }
    // Slots never recorded since the trail was cleared hold zero: only the
    // recorded ones say anything.
    for (int slot = 0; slot < kTableCapacity; ++slot) {
        if (TrailHistory.recorded[slot] == 0) continue;
        // The slot number goes in because skipped slots leave no trace: the same sample in another
        // slot must give another digest.
        h.i32(slot);
        h.u32(TrailHistory.recorded[slot]);
        h.f64(TrailHistory.x[slot]);
        h.f64(TrailHistory.height[slot]);
    }
    h.bytes(&SaveRecord, sizeof SaveRecord);
    return h.value();
}

RunResult runResult(const GameSession& s, std::uint32_t frames) {
    RunResult r;
    for (int i = 0; i < 4; ++i) {
        r.stageScores[i] = s.stageScores[i];
        r.stageCleared[i] = s.stageCleared[i];
    }
    // Summed in the order the score board sums them.
    r.total = ((r.stageScores[0] + r.stageScores[1]) + r.stageScores[2]) + r.stageScores[3];
    r.frames = frames;
    r.digest = rulesDigest(s);
    return r;
}

}  // namespace runs
