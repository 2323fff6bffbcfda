#include "title/title.h"

void titleStep(GameSession&, const AssetSet&) {}
