// The ghost of a raced run: the run played again on the quiet headless kit
// with tables of its own, nothing drawn, keeping where its light was at each
// frame of its last attempt at each stage.
#pragma once

#include "render/render.h"
#include "runs/run_file.h"

// Linked into the game as one object whose other symbols are its own (its own
// kit, tables and rules), so it never touches the game's: this is its one
// entry. The run must be of these rules (checked by the caller).
extern "C" void simulateRaceGhost(const runs::RunFile* run, RaceGhost* ghost);
