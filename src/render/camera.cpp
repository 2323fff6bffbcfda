#include "render/render.h"

void viewKeyAndCamera(GameSession&) {}
void drawBackdrop(const GameSession&, const AssetSet&) {}
