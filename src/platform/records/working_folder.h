// Where the game works. Started where a DATA folder is (the build tree, an
// unpacked zip) it works in the current folder, as it always has. An installed
// game started from anywhere else works in the player's own data folder,
// seeded with the first save, and reads DATA from its install, which it finds
// from its own executable, so a moved install still works. The save, the
// score board and screenshots go to the working folder either way.
#pragma once

// Enters the working folder and points the kit's asset lookup (asset_folder.h)
// at the install where needed. Called once by main, before the kit starts.
// A data folder that cannot be made is told in one line on stderr; the game
// then plays as in a folder it may not write to. A run only watched writes
// nothing (`seedSave` false): no first save is placed, though the folder is
// still made, for a screenshot the watcher takes.
void enterWorkingFolder(bool seedSave = true);
