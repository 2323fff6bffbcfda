#include "play/play.h"

TrailHistoryData TrailHistory;

void trailRecord(std::int32_t, double, double) {}
double trailX(std::int32_t) { return 0.0; }
double trailHeight(std::int32_t) { return 0.0; }
void trailClear() {}

void advanceFrameIndex(GameSession& session) { ++session.frameIndex; }
void scrollStep(GameSession&) {}
void clearedHold(GameSession&) {}
void motionStep(GameSession& session, const AssetSet&) { session.playerX = 300; }
void bandLimits(GameSession&, const AssetSet&) {}
void invincibilityTimer(GameSession&) {}
void twistAndRecord(GameSession&) {}
void stageEndTest(GameSession&) {}
void resetAttempt(GameSession&) {}
