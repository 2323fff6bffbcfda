// The working folder on Linux: the current folder when it holds the game's DATA,
// otherwise $XDG_DATA_HOME/kestravon for a game installed as PREFIX/bin and
// PREFIX/share/kestravon.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/asset_folder.h"
#include "platform/backends/linux/os/working_folder.h"
#include "platform/records/first_save.h"
#include "platform/records/working_folder.h"

namespace workingfolder {

namespace {

constexpr const char* kDataFolderName = "DATA";
// The install's data folder, seen from the folder of the executable.
constexpr const char* kShareFromBin = "/../share/";
// The default data folder under the home, when $XDG_DATA_HOME is not set.
constexpr const char* kDefaultDataHome = "/.local/share";
// Folders made for the player's data are the player's alone.
constexpr mode_t kPrivateFolderMode = 0700;

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string errorText(int error) { return std::strerror(error); }

// Makes the folder and any missing folder above it; 0 or the errno of the
// step that failed.
int makeFolders(const std::string& path) {
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        const std::string prefix = path.substr(0, at);
        if (prefix.empty() || isDirectory(prefix)) continue;
        if (::mkdir(prefix.c_str(), kPrivateFolderMode) != 0) {
            const int error = errno;
            // Made by someone else meanwhile is as good as made.
            if (error == EEXIST && isDirectory(prefix)) continue;
            return error == EEXIST ? ENOTDIR : error;
        }
    }
    return 0;
}

// The player's data folder for the game: $XDG_DATA_HOME/kestravon, or
// ~/.local/share/kestravon. A relative $XDG_DATA_HOME is not valid and is
// ignored, as the base directory specification asks.
std::string playerFolder(const Surroundings& s) {
    if (!s.dataHome.empty() && s.dataHome.front() == '/')
        return s.dataHome + '/' + kGameFolderName;
    if (!s.home.empty() && s.home.front() == '/')
        return s.home + kDefaultDataHome + '/' + kGameFolderName;
    return {};
}

// Somewhere the game can read DATA and cannot write: the install's folder,
// which holds DATA and the first save and which a player may not change.
// Whoever may write there (root, or an install in a folder of one's own)
// would leave files in the install; for them a folder that has been removed,
// in which no file can be made by anyone. Returns the folder entered, or
// empty when neither could be entered.
std::string enterReadOnlyFolder(const std::string& install) {
    if (::access(install.c_str(), W_OK) != 0 && ::chdir(install.c_str()) == 0) return install;
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    std::string pattern = (ec ? std::string("/tmp") : temp.string()) + "/kestravon-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    const bool entered = ::chdir(pattern.c_str()) == 0;
    ::rmdir(pattern.c_str());
    return entered ? pattern : std::string();
}

}  // namespace

std::string installFolderOf(const std::string& executable) {
    const std::size_t slash = executable.rfind('/');
    if (slash == std::string::npos) return {};
    const std::string share = executable.substr(0, slash) + kShareFromBin + kGameFolderName;
    if (!isDirectory(share + '/' + kDataFolderName)) return {};
    // A clean path for the loaders and for messages.
    char resolved[PATH_MAX];
    return ::realpath(share.c_str(), resolved) != nullptr ? std::string(resolved) : share;
}

WorkingFolder chooseWorkingFolder(const Surroundings& surroundings) {
    WorkingFolder result;
    // The build tree, an unpacked archive, scripts/play: work right here. Any
    // other folder named DATA (empty, another program's) is not the game's.
    if (holdsGameData("")) return result;
    // Not installed either: here too, and the game plays without its assets.
    const std::string install = installFolderOf(surroundings.executable);
    if (install.empty()) return result;
    result.assetFolder = install;

    const std::string folder = playerFolder(surroundings);
    std::string problem;
    if (folder.empty()) {
        problem = "no home folder to keep the save in (neither XDG_DATA_HOME nor HOME is set)";
    } else if (const int error = makeFolders(folder); error != 0) {
        problem = "cannot create the save folder " + folder + ": " + errorText(error);
    } else if (::chdir(folder.c_str()) != 0) {
        problem = "cannot enter the save folder " + folder + ": " + errorText(errno);
    }
    if (!problem.empty()) {
        result.folder = enterReadOnlyFolder(install);
        result.problem = problem + "; the game runs, but saves nothing";
        return result;
    }

    result.folder = folder;
    if (::access(".", W_OK) != 0) {
        // It plays as in any folder it may not write to.
        result.problem = "cannot write in the save folder " + folder + ": " + errorText(errno) +
                         "; the game runs, but saves nothing";
        return result;
    }
    if (surroundings.seedSave)
        result.problem = records::seedFirstSave(install + '/' + kFirstSaveFileName, kFirstSaveFileName);
    return result;
}

}  // namespace workingfolder

namespace {

std::string ownExecutable() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<std::size_t>(length) < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string homeFolder() {
    std::string home = environment("HOME");
    if (!home.empty()) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        home = entry->pw_dir;
    return home;
}

}  // namespace

void enterWorkingFolder(bool seedSave) {
    const workingfolder::Surroundings surroundings{ownExecutable(), environment("XDG_DATA_HOME"),
                                            homeFolder(), seedSave};
    const workingfolder::WorkingFolder chosen = workingfolder::chooseWorkingFolder(surroundings);
    setAssetFolder(chosen.assetFolder);
    if (!chosen.problem.empty()) std::fprintf(stderr, "kestravon: %s\n", chosen.problem.c_str());
}
