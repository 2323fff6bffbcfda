#include "persist/persist.h"

void appendScoreBoard(const GameSession&) {}
