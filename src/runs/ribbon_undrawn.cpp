// The light trail of a run simulated without drawing: the ribbon only reads
// the session and the trail, so leaving it out changes nothing the rules
// compute, and it costs a third of a frame's time.
#include "render/render.h"

void drawLightTrail(const GameSession&) {}
