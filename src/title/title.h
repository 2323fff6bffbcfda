#pragma once

#include "app/game.h"

void titleStep(GameSession& session, const AssetSet& assets);
