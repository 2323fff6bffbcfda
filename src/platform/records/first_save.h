// A new player's save: the first save the game ships, put in the working
// folder the first time the game works there.
#pragma once

#include <string>

namespace records {

// Copies the file `firstSave` to `save` unless something has that name
// already, without ever replacing it or leaving a part of a copy under that
// name. Empty when done or when there was nothing to do; otherwise what
// failed, in words for the player.
std::string seedFirstSave(const std::string& firstSave, const char* save);

}  // namespace records
