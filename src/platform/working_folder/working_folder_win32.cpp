// The working folder on Windows: the folder the game is started in. The zip
// is the install: a player unpacks it and starts kestravon.exe, whose folder
// (DATA beside it) is then the current one, as it is for a shortcut's default
// "Start in". Saves, the score board and screenshots stay beside the game.
#include "platform/working_folder/working_folder.h"

void enterWorkingFolder() {}
