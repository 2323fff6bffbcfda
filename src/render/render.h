// Camera and backdrop, light trail, heads-up display and the result overlays.
#pragma once

#include <cstdint>
#include <vector>

#include "game/game_session.h"
#include "platform/kit.h"

// --- camera and backdrop -------------------------------------------------------
void viewKeyAndCamera(GameSession& session);                     // step 4
void drawBackdrop(const GameSession& session, const AssetSet& assets);   // step 5

// --- light trail ------------------------------------------------------------------
extern RibbonVertex ribbonVertices[6];
void drawRibbonQuad(Vec3 aMinus, Vec3 bMinus, Vec3 bPlus, Vec3 aPlus, ColourRecord diffuse,
                    double specularAlpha);
void drawLightTrail(const GameSession& session);                 // step 11

// --- the ghost of a raced run ------------------------------------------------------
// Where the raced run's light was at one frame of an attempt: its trail entry
// and what shapes the ribbon drawn that frame.
struct GhostFrame {
    double x = 0.0;          // trail entry: playerX + distance
    double height = 0.0;
    double twistAngle = 0.0;
    std::int32_t playerX = 0;
};
// The raced run's last attempt at each stage, frame by frame from the
// attempt's first play frame; empty for a stage it never reached. The frame
// of the attempt being drawn is kept here too: it is the picture's, never
// the rules'.
struct RaceGhost {
    std::vector<GhostFrame> stages[4];
    std::int32_t attemptStart = 0;   // the frameIndex the player's attempt began at
};
// After the player's trail: the ghost where it was at this frame of this
// stage, translucent; blend none and depth writes on again after it.
void drawGhostTrail(const GameSession& session, RaceGhost& ghost);   // step 11, with a ghost

// --- heads-up display -----------------------------------------------------------
void drawHud(const GameSession& session, const AssetSet& assets);   // step 12
void countdownStep(GameSession& session, const AssetSet& assets);   // step 13
void drawStageNumber(const GameSession& session, const AssetSet& assets);   // step 18

// --- result overlays --------------------------------------------------------------
// Each returns true when the finish action ran: the loop is left at once.
bool failedOverlayStep(GameSession& session, const AssetSet& assets);    // step 14
bool clearedOverlayStep(GameSession& session, const AssetSet& assets);   // step 16
void overlayFade(GameSession& session);                                  // step 17
// What retry and next stage share: both overlay flags cleared, the attempt
// reset, the countdown from 3.
void restartCountdown(GameSession& session);
