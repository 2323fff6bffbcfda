// Per-run state of the game, the handles of everything it loads, and the
// helpers every game folder shares.
#pragma once

#include <cstdint>

#include "platform/kit.h"

enum Scene : std::int32_t {
    kSceneTitle = 0,
    kScenePlay = 1,
};

struct GameSession {
    std::int32_t scene = kSceneTitle;

    // title screen
    double titleFadeAlpha = 255.0;
    double logoOffset = 700.0;
    double promptOffset = 700.0;
    double titleFrame = 0.0;
    std::int32_t startRequested = 0;
    std::int32_t startDelayFrames = 0;

    // layout constants for the countdown text and the distance labels
    double layoutWidth = 1300.0;
    double layoutHeight = 600.0;

    std::int32_t frameIndex = 0;
    DateTime dateTime{0, 0, 0, 0, 0, 0};

    // stage and course position
    std::int32_t stageIndex = 0;
    std::int32_t columnCount = 1000;
    double distance = 0.0;
    double speed = 0.0;
    double speedDivisor = 5.0;

    // player motion
    double height = 0.0;
    double verticalVelocity = 0.0;
    std::int32_t playerX = 0;
    double twistAngle = 0.0;
    double twistSpeed = 0.0;
    std::int32_t jumpKeyHeld = 0;
    std::int32_t jumpSoundIndex = 0;
    std::int32_t overSoundPlayed = 0;

    // lives and hit protection
    std::int32_t lives = 2;
    std::int32_t invincible = 0;
    std::int32_t invincibleFrames = 0;

    // countdown and overlays
    std::int32_t countdown = 3;
    std::int32_t countdownFrames = 0;
    std::int32_t running = 0;
    std::int32_t gameOver = 0;
    std::int32_t stageClear = 0;
    double overlayAlpha = 0.0;
    double recordBlink = 0.0;

    // scores of this run
    double coinBonus = 0.0;
    double stageScores[10] = {};
    std::int32_t stageCleared[4] = {};

    // camera
    std::int32_t viewMode = 0;
    std::int32_t viewKeyLatch = 0;

    // 1 when the save exists but could not be read: this run never writes over it
    std::int32_t saveUnreadable = 0;

    // screenshots
    std::int32_t screenshotKeyLatch = 0;
    std::int32_t screenshotCount = 0;
    char screenshotName[1000] = {};
    double screenshotFlash = 0.0;
    // why the last capture was not saved: an errno, -1 when unknown, 0 when it was
    std::int32_t screenshotError = 0;
};

struct AssetSet {
    int font12 = -1;
    int font16 = -1;
    int font20a = -1;
    int font20b = -1;
    int font40 = -1;

    int blockModels[4] = {-1, -1, -1, -1};
    int backModels[4] = {-1, -1, -1, -1};
    int coinModel = -1;

    int readySound = -1;
    int goSound = -1;
    int startSound = -1;
    int musicSound = -1;
    int coinSound = -1;
    int overSound = -1;
    int jumpSounds[4] = {-1, -1, -1, -1};

    int titleLogoImage = -1;
    int titleBackImage = -1;
    int enterPromptImage = -1;
};

// Once-per-press key pattern shared by every latched key: up clears the latch,
// down with the latch clear acts once (returns true) and sets it.
inline bool actOncePerPress(int down, std::int32_t& latch) {
    if (!down) {
        latch = 0;
        return false;
    }
    if (latch) return false;
    latch = 1;
    return true;
}

// File names in the working folder.
inline constexpr const char* kSaveFileName = "SD.kestravon";
// Held locked while a copy of the game runs in the folder; it stays, empty.
inline constexpr const char* kFolderLockFileName = "SD.kestravon.lock";
inline constexpr const char* kScoreBoardFileName = "KESTRAVONSCOREBOAD.txt";
// Every run is kept, as a file in this folder beside the save.
inline constexpr const char* kRunsFolderName = "runs";
