#include "persist/persist.h"

void screenshotStep(GameSession&, const AssetSet&) {}
