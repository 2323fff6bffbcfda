// The game's tables where each thread has its own (the rules as run_verify
// builds them): a thread makes them fresh before each simulation.
#pragma once

namespace runs {

// The calling thread's course, coin and trail tables and save record, all
// zero as at program start; made on its first call, freed when it ends.
void freshThreadTables();

}  // namespace runs
