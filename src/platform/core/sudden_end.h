// A run that ends without the frame loop coming back (the display
// connection lost under the game): the backend runs what the game registered
// with kit::setSuddenEndWriter, then ends the process itself.
#pragma once

namespace suddenend {

// Runs the game's writer the first time only; later calls (a second loss
// while the first one writes) return at once. True when a writer ran: the
// loss came during a run, not before it started or after it ended.
bool writeRecords();

}  // namespace suddenend
