// The POSIX choice of working folder, with the facts it depends on passed in,
// so the tests can place an install and a home wherever they like.
#pragma once

#include <string>

namespace workingfolder {

// The name of the game's folder in the player's data folder, and of the
// install's data folder under share/.
inline constexpr const char* kGameFolderName = "kestravon";
// The first save, beside the install's DATA. It bears the name the game reads
// its save by, so it is copied under the same name, and a game working in the
// install's folder itself (which it cannot write to) reads it as its save.
inline constexpr const char* kFirstSaveFileName = "SD.kestravon";

struct Surroundings {
    std::string executable;  // this program's own file
    std::string dataHome;    // $XDG_DATA_HOME, empty when unset
    std::string home;        // the player's home folder, empty when unknown
    bool seedSave = true;    // false: a run only watched, which places no save
};

struct WorkingFolder {
    std::string folder;       // the folder entered; empty: stayed where it was
    std::string assetFolder;  // the folder that holds DATA; empty: the working folder
    std::string problem;      // what went wrong, for one line on stderr; empty if nothing
};

// The install's data folder (holding DATA) for an executable in its bin/,
// or empty when there is none.
std::string installFolderOf(const std::string& executable);

// Decides, creates and seeds the working folder, and enters it. Does not
// print and does not touch the kit's asset lookup.
WorkingFolder chooseWorkingFolder(const Surroundings& surroundings);

}  // namespace workingfolder
