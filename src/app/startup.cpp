#include <cerrno>
#include <cstring>
#include <string>

#include "app/app.h"
#include "persist/persist.h"
#include "platform/kit.h"
#include "play/play.h"

namespace {

// "KESTRAVON バージョン情報：" and the version, in Shift-JIS (the version's
// digits and points are the same bytes in ASCII).
constexpr const char* kWindowText =
    "KESTRAVON \x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1\x81\x46" KESTRAVON_VERSION;
// "Meiryo UI"
constexpr const char* kFontFace = "Meiryo UI";

int makeFont(int size, int thickness) {
    return kit::CreateFontToHandle(kFontFace, size, thickness, kit::kFontAntialiasEdge8x8, -1, -1,
                                   0, -1);
}

int makeSound(const char* path) { return kit::loadSound(path, 3, -1); }

// Every file of the AssetSet, in the order start-up loads them.
enum AssetFile {
    kBlockFiles,                        // one per stage
    kBackFiles = kBlockFiles + 4,       // one per stage
    kCoinFile = kBackFiles + 4,
    kReadyFile,
    kGoFile,
    kStartFile,
    kMusicFile,
    kLogoFile,
    kTitleBackFile,
    kPromptFile,
    kCoinSoundFile,
    kOverFile,
    kJumpFiles,                         // four, in turn
    kAssetFileCount = kJumpFiles + 4,
};
constexpr const char* kAssetFiles[kAssetFileCount] = {
    "DATA/block.mqo", "DATA/block2.mqo", "DATA/block3.mqo", "DATA/block4.mqo",
    "DATA/back.mqo", "DATA/back2.mqo", "DATA/back3.mqo", "DATA/back4.mqo",
    "DATA/coinlite.mqo",
    "DATA/ready.wav", "DATA/go.wav", "DATA/start.wav", "DATA/reflectable.wav",
    "DATA/KESTRAVONTITLE.png", "DATA/titleback.jpg", "DATA/EnterToStart.png",
    "DATA/getcoin.wav", "DATA/over.wav",
    "DATA/space1.wav", "DATA/space2.wav", "DATA/space3.wav", "DATA/space4.wav",
};

// One line about the save file: what could not be done, why, and what the
// game does about it.
void tellAboutSave(const char* failed, int error, const char* outcome) {
    const std::string reason = error != 0 ? std::strerror(error) : "unknown reason";
    const std::string line = std::string("kestravon: cannot ") + failed + " the save file " +
                             kSaveFileName + " (" + reason + "); " + outcome;
    kit::tellPlayer(line.c_str());
}

}  // namespace

StartResult startUp(GameSession& session, AssetSet& assets, const StartFrom& from) {
    // One copy per folder, whatever the display: a second copy would write its
    // own records over the first one's when it ends.
    if (!from.watching && kit::lockFile(kFolderLockFileName) == kit::kAnotherCopy) return StartResult::AnotherCopy;
    // Reading the files goes on while the kit opens the window.
    kit::prefetchAssets(kAssetFiles, kAssetFileCount);

    // Settings made before the kit starts.
    kit::setGraphicsMode(1200, 600, 32, 60);
    kit::setLogFile(0);
    kit::setWindowText(from.windowText != nullptr ? from.windowText : kWindowText);
    kit::setWindowIcon(kit::kWindowIcon);
    kit::ChangeWindowMode(1);

    const int kitStart = kit::initKit();
    if (kitStart == kit::kAnotherCopy) return StartResult::AnotherCopy;
    kit::setDrawTarget(kit::kBackBuffer);

    session.layoutWidth = 1300.0;
    session.layoutHeight = 600.0;
    for (double& score : session.stageScores) score = 0.0;

    assets.font12 = makeFont(12, 5);
    assets.font16 = makeFont(16, 8);
    assets.font20a = makeFont(20, 5);
    assets.font20b = makeFont(20, 5);
    assets.font40 = makeFont(40, 15);

    for (int stage = 0; stage < 4; ++stage) assets.blockModels[stage] = kit::loadModel(kAssetFiles[kBlockFiles + stage]);
    for (int stage = 0; stage < 4; ++stage) assets.backModels[stage] = kit::loadModel(kAssetFiles[kBackFiles + stage]);
    assets.coinModel = kit::loadModel(kAssetFiles[kCoinFile]);

    assets.readySound = makeSound(kAssetFiles[kReadyFile]);
    assets.goSound = makeSound(kAssetFiles[kGoFile]);
    assets.startSound = makeSound(kAssetFiles[kStartFile]);
    assets.musicSound = makeSound(kAssetFiles[kMusicFile]);
    assets.titleLogoImage = kit::loadImage(kAssetFiles[kLogoFile], 0);
    assets.titleBackImage = kit::loadImage(kAssetFiles[kTitleBackFile], 0);
    assets.enterPromptImage = kit::loadImage(kAssetFiles[kPromptFile], 0);
    assets.coinSound = makeSound(kAssetFiles[kCoinSoundFile]);
    assets.overSound = makeSound(kAssetFiles[kOverFile]);
    for (int i = 0; i < 4; ++i) assets.jumpSounds[i] = makeSound(kAssetFiles[kJumpFiles + i]);

    // Latches, counters and screenshot fields.
    session.viewKeyLatch = 0;
    session.screenshotKeyLatch = 0;
    session.jumpKeyHeld = 0;
    session.jumpSoundIndex = 0;
    session.overSoundPlayed = 0;
    session.frameIndex = 0;
    session.screenshotCount = 0;
    session.screenshotName[0] = '\0';
    session.screenshotFlash = 0.0;
    session.screenshotError = 0;

    kit::playSound(assets.musicSound, kit::kPlayLoop, 1);

    // Play fields.
    session.columnCount = 1000;
    session.lives = 2;
    session.distance = 0.0;
    session.speed = 0.0;
    session.height = 0.0;
    session.verticalVelocity = 0.0;
    session.playerX = 0;
    session.twistAngle = 0.0;
    session.invincible = 0;
    session.invincibleFrames = 0;

    if (from.save != nullptr) {
        std::memcpy(&SaveRecord, from.save, sizeof SaveRecord);
    } else {
        int readError = 0;
        if (readSaveRecord(kSaveFileName, &readError) == SaveRead::Unreadable) {
            session.saveUnreadable = 1;
            tellAboutSave("read", readError,
                          "it is left as it is, and this run's scores will not be saved");
        }
        raisePlayCount();
    }

    if (from.reseed) kit::seedRandom(from.seed);
    generateCourse(session);

    // Countdown, overlay, stage, title and view fields.
    session.countdown = 3;
    session.countdownFrames = 0;
    session.running = 0;
    session.gameOver = 0;
    session.stageClear = 0;
    session.overlayAlpha = 0.0;
    session.recordBlink = 0.0;
    session.stageIndex = 0;
    session.titleFadeAlpha = 255.0;
    session.logoOffset = 700.0;
    session.promptOffset = 700.0;
    session.titleFrame = 0.0;
    session.startRequested = 0;
    session.startDelayFrames = 0;
    session.scene = kSceneTitle;
    session.viewMode = 0;

    kit::setDepthTest(1);
    kit::setDepthWrite(1);
    session.speedDivisor = 5.0;
    kit::setCameraClip(10.0f, 20000.0f);
    session.twistSpeed = 0.0;
    session.coinBonus = 0.0;
    // A failed kit ends the run before its first frame, writing nothing.
    return kitStart == 0 ? StartResult::Started : StartResult::KitFailed;
}

bool writeRecords(const GameSession& session) {
    bool saved = true;
    // A save that could not be read is still there, and this run's record
    // started from zero: writing it would destroy the player's scores.
    if (!session.saveUnreadable) {
        errno = 0;
        saved = writeSaveRecord(kSaveFileName);
        if (!saved) tellAboutSave("write", errno, "the save from before this run is kept");
    }
    return appendScoreBoard(session) && saved;
}

void shutDown(GameSession& session) {
    writeRecords(session);
    kit::shutdownKit();
}
