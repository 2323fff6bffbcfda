// The file the build writes into DATA, by which the game knows a folder named
// DATA as its own: an empty folder, another program's DATA, a plain file or a
// dangling link of that name is not.
#pragma once

inline constexpr const char* kDataMarkerName = "kestravon-data.txt";
inline constexpr const char* kDataMarkerText = "KESTRAVON game data\n";
