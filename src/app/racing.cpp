#include "app/app.h"
#include "runs/ghost_run.h"

int raceMain(const runs::RunFile& run) {
    // Played again before the race starts, so the race itself only draws it.
    static RaceGhost ghost;
    simulateRaceGhost(&run, &ghost);
    GameStart start;
    start.daily = run.header.daily;
    start.raced = &run;
    start.ghost = &ghost;
    return gameMain(start);
}
