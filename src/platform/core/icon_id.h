// The resource id of the game's window icon: the game asks setWindowIcon for
// it, the Windows resource file gives the icon this id. Plain C, because the
// resource compiler reads this file too.
#pragma once

#define KESTRAVON_ICON_ID 101
