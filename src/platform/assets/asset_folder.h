// Where the kit reads the game's assets from. The game names them by paths
// under "DATA/", relative to its working folder; an installed game that works
// in the player's data folder keeps them in its install instead.
#pragma once

#include <string>

// The folder that holds DATA; empty (the default) means the working folder.
// Set once at start-up, before the kit loads anything.
void setAssetFolder(const std::string& folder);

// The file a loader opens for the path the game passed: "DATA/..." paths are
// read from the asset folder, every other path is used as it is.
std::string assetPath(const char* path);

// True when `folder` (empty: the current folder) holds the game's DATA: a
// folder, or a link to one, carrying the build's marker file.
bool holdsGameData(const std::string& folder);
