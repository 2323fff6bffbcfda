#include "render/render.h"

bool failedOverlayStep(GameSession&, const AssetSet&) { return false; }
bool clearedOverlayStep(GameSession&, const AssetSet&) { return false; }
void overlayFade(GameSession&) {}
