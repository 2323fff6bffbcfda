#include "render/render.h"

RibbonVertex ribbonVertices[6];

void drawRibbonQuad(Vec3, Vec3, Vec3, Vec3, ColourRecord, double) {}
void drawLightTrail(const GameSession&) {}
