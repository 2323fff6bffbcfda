#include "app/app.h"
#include "runs/ghost_run.h"

GameStart raceStart(const runs::RunFile& run, RaceGhost& ghost) {
    // Played again before the race starts, so the race itself only draws it.
    simulateRaceGhost(&run, &ghost);
    GameStart start;
    start.daily = run.header.daily;
    start.raced = &run;
    start.ghost = &ghost;
    return start;
}

int raceMain(const runs::RunFile& run) {
    static RaceGhost ghost;
    return gameMain(raceStart(run, ghost));
}
