// Camera and backdrop, light trail, heads-up display and the result overlays.
#pragma once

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
