#include "app/app.h"
#include "persist/persist.h"
#include "platform/kit.h"
#include "play/play.h"

namespace {

// "KESTRAVON バージョン情報：1.12" in Shift-JIS.
constexpr const char* kWindowText =
    "KESTRAVON \x83\x6f\x81\x5b\x83\x57\x83\x87\x83\x93\x8f\xee\x95\xf1\x81\x46" "1.12";
// "Meiryo UI"
constexpr const char* kFontFace = "Meiryo UI";

int makeFont(int size, int thickness) {
    return kit::CreateFontToHandle(kFontFace, size, thickness, kit::kFontAntialiasEdge8x8, -1, -1,
                                   0, -1);
}

int makeSound(const char* path) { return kit::loadSound(path, 3, -1); }

}  // namespace

void startUp(GameSession& session, AssetSet& assets) {
    // Settings made before the kit starts.
    kit::setGraphicsMode(1200, 600, 32, 60);
    kit::setLogFile(0);
    kit::setWindowText(kWindowText);
    kit::setWindowIcon(101);
    kit::ChangeWindowMode(1);

    kit::initKit();
    kit::setDrawTarget(kit::kBackBuffer);

    session.layoutWidth = 1300.0;
    session.layoutHeight = 600.0;
    for (double& score : session.stageScores) score = 0.0;

    assets.font12 = makeFont(12, 5);
    assets.font16 = makeFont(16, 8);
    assets.font20a = makeFont(20, 5);
    assets.font20b = makeFont(20, 5);
    assets.font40 = makeFont(40, 15);

    assets.blockModels[0] = kit::loadModel("DATA/block.mqo");
    assets.blockModels[1] = kit::loadModel("DATA/block2.mqo");
    assets.blockModels[2] = kit::loadModel("DATA/block3.mqo");
    assets.blockModels[3] = kit::loadModel("DATA/block4.mqo");
    assets.backModels[0] = kit::loadModel("DATA/back.mqo");
    assets.backModels[1] = kit::loadModel("DATA/back2.mqo");
    assets.backModels[2] = kit::loadModel("DATA/back3.mqo");
    assets.backModels[3] = kit::loadModel("DATA/back4.mqo");
    assets.coinModel = kit::loadModel("DATA/coinlite.mqo");

    assets.readySound = makeSound("DATA/ready.wav");
    assets.goSound = makeSound("DATA/go.wav");
    assets.startSound = makeSound("DATA/start.wav");
    assets.musicSound = makeSound("DATA/reflectable.wav");
    assets.titleLogoImage = kit::loadImage("DATA/KESTRAVONTITLE.png", 0);
    assets.titleBackImage = kit::loadImage("DATA/titleback.jpg", 0);
    assets.enterPromptImage = kit::loadImage("DATA/EnterToStart.png", 0);
    assets.coinSound = makeSound("DATA/getcoin.wav");
    assets.overSound = makeSound("DATA/over.wav");
    assets.jumpSounds[0] = makeSound("DATA/space1.wav");
    assets.jumpSounds[1] = makeSound("DATA/space2.wav");
    assets.jumpSounds[2] = makeSound("DATA/space3.wav");
    assets.jumpSounds[3] = makeSound("DATA/space4.wav");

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

    readSaveRecord(kSaveFileName);
    raisePlayCount();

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
}

void shutDown(GameSession& session) {
    writeSaveRecord(kSaveFileName);
    appendScoreBoard(session);
    kit::shutdownKit();
}

int gameMain() {
    GameSession session;
    AssetSet assets;
    startUp(session, assets);
    while (runFrame(session, assets) == FrameResult::Continue) {
    }
    shutDown(session);
    return 0;
}
