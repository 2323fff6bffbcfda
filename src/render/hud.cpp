#include "render/render.h"

void drawHud(const GameSession&, const AssetSet&) {}
void countdownStep(GameSession&, const AssetSet&) {}
void drawStageNumber(const GameSession&, const AssetSet&) {}
