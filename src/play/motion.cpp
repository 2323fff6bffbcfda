/*
 * Moves the player through a stage and keeps the path the trails are drawn from. Scrolling adds to
 * distance, Space and gravity change height, and the frame's result is then stored in a ring under
 * frameIndex. That index has to advance before the store, and the ribbon is drawn after it. The
 * steps share no locals: everything passes through GameSession and the trail table.
 */
#include <cstring>

#include "platform/kit.h"
#include "play/play.h"

#ifndef KESTRAVON_TABLES_PER_THREAD
TrailHistoryData TrailHistory;
#endif

namespace {

// Per stage: speed increment and the divisor the chase camera uses. The
// increments are the literals themselves, not 5/9, 7/9 and 10/9.
constexpr double kSpeedIncrement[4] = {0.5555555, 0.5555555, 0.7777777, 1.111111};
// Each divisor is the speed its stage settles at: v = (v + 0.5555555) * 0.9 levels off at 9 *
// 0.5555555, about 5. The chase camera's speed / speedDivisor therefore climbs towards 1. Change
// an increment and its divisor together.
constexpr double kSpeedDivisor[4] = {5.0, 5.0, 7.0, 10.0};

// Height grows downward, so thrust is subtracted. It is twice gravity, so holding Space
// accelerates upward as fast as letting go accelerates downward.
constexpr double kThrust = 0.392266;
constexpr double kGravity = 0.196133;
constexpr double kTwistPerThrustFrame = 0.0872664625 / 10.0;
constexpr double kStageLength = 30000.0;

// Index 99999 wraps to slot 0. A negative index would give a negative slot, so callers rule it out
// first.
int trailSlot(std::int32_t index) { return index % kTableCapacity; }

}  // namespace

void trailRecord(std::int32_t index, double x, double height) {
    if (index < 0) return;
    TrailHistory.x[trailSlot(index)] = x;
    TrailHistory.height[trailSlot(index)] = height;
    // The added 1 keeps index 0 distinct from a cleared slot. Once 99999 is stored in slot 0 as
    // 100000, trailRecorded(0) turns false.
    TrailHistory.recorded[trailSlot(index)] = static_cast<std::uint32_t>(index) + 1u;
}

double trailX(std::int32_t index) { return index < 0 ? 0.0 : TrailHistory.x[trailSlot(index)]; }

double trailHeight(std::int32_t index) {
    return index < 0 ? 0.0 : TrailHistory.height[trailSlot(index)];
}

bool trailRecorded(std::int32_t index) {
    return index >= 0 && TrailHistory.recorded[trailSlot(index)] == static_cast<std::uint32_t>(index) + 1u;
}

void trailClear() {
    std::memset(TrailHistory.x, 0, sizeof TrailHistory.x);
    std::memset(TrailHistory.height, 0, sizeof TrailHistory.height);
    std::memset(TrailHistory.recorded, 0, sizeof TrailHistory.recorded);
}

void advanceFrameIndex(GameSession& s) { s.frameIndex = s.frameIndex + 1; }

void scrollStep(GameSession& s) {
    if (s.running != 1 || s.gameOver != 0 || s.stageClear != 0) return;
    s.speed = s.speed + kSpeedIncrement[s.stageIndex];
    s.speedDivisor = kSpeedDivisor[s.stageIndex];
    s.speed = s.speed * 0.9;
    s.distance = s.distance + s.speed;
}

void clearedHold(GameSession& s) {
    // Stopping the velocity too keeps a player waiting on the cleared overlay
    // from drifting out of the band and failing a stage already won.
    if (s.stageClear == 1) {
        s.height = 0.0;
        s.verticalVelocity = 0.0;
    }
}

void motionStep(GameSession& s, const AssetSet& a) {
    s.playerX = 300;
    if (s.running != 1) return;
    if (kit::keyDown(kit::kKeySpace) == 1) {
        s.twistSpeed = s.twistSpeed + kTwistPerThrustFrame;
        if (s.jumpKeyHeld == 0) {
            kit::playSound(a.jumpSounds[s.jumpSoundIndex], kit::kPlayOnce, 1);
            s.jumpSoundIndex = s.jumpSoundIndex >= 3 ? 0 : s.jumpSoundIndex + 1;
            s.jumpKeyHeld = 1;
        }
        kit::playSound(a.jumpSounds[s.jumpSoundIndex], kit::kPlayOnce, 1);
        s.verticalVelocity = s.verticalVelocity - kThrust;
    } else {
        s.jumpKeyHeld = 0;
        s.twistSpeed = s.twistSpeed * 0.9;
        s.twistAngle = s.twistAngle * 0.9;
    }
    s.verticalVelocity = s.verticalVelocity + kGravity;
    s.height = s.height + s.verticalVelocity;
}

void bandLimits(GameSession& s, const AssetSet& a) {
    if (s.height < -5.0 || s.height >= 605.0) {
        s.gameOver = 1;
        s.lives = -1;
        if (s.overSoundPlayed == 0) {
            kit::playSound(a.overSound, kit::kPlayOnce, 1);
            s.overSoundPlayed = 1;
        }
    } else {
        s.overSoundPlayed = 0;
    }
}

void invincibilityTimer(GameSession& s) {
    if (s.invincible != 1) return;
    s.invincibleFrames = s.invincibleFrames + 1;
    // The 61st counted frame ends the protection.
    if (s.invincibleFrames > 60) {
        s.invincibleFrames = 0;
        s.invincible = 0;
    }
}

void twistAndRecord(GameSession& s) {
    s.twistAngle = s.twistAngle + s.twistSpeed;
    // Stored as a course position; drawing subtracts the current distance, so old points slide
    // left.
    trailRecord(s.frameIndex, s.playerX + s.distance, s.height);
}

void stageEndTest(GameSession& s) {
    if (s.distance >= kStageLength) {
        // A stage already failed shows only its failed overlay.
        if (s.gameOver == 0) s.stageClear = 1;
        s.distance = kStageLength;
    }
}

// frameIndex runs on across attempts; the cleared trail is what marks where the new one starts.
void resetAttempt(GameSession& s) {
    s.playerX = 0;
    s.height = 0.0;
    s.verticalVelocity = 0.0;
    s.speed = 0.0;
    s.distance = 0.0;
    s.lives = 2;
    trailClear();
    std::memset(CoinTable.taken, 0, sizeof CoinTable.taken);
}
