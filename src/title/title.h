/*
 * Declares the title screen's frame step, which finally selects the play scene.
 */
#pragma once

#include "game/game_session.h"

void titleStep(GameSession& session, const AssetSet& assets);
