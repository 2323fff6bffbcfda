#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/run_link.h"
#include "platform/records/working_folder.h"
#include "runs/run_file.h"

namespace {

// These answer what a desktop, a package manager or a curious player asks a
// program, without opening a window.
constexpr const char* kUsage =
#ifdef KESTRAVON_RACE
    "Usage: kestravon [--help | --version | --daily | --watch FILE | FILE.krun |\n"
    "                  --race FILE | --link FILE [--site URL]]\n";
#else
    "Usage: kestravon [--help | --version | --daily | --watch FILE | FILE.krun |\n"
    "                  --link FILE [--site URL]]\n";
#endif

constexpr const char* kHelp =
    "KESTRAVON: a one-button 3D arcade game. Fly the green light trail past the\n"
    "blocks, pick up the coins, and reach the end of each of the four stages.\n"
    "\n"
    "Keys:\n"
    "  Enter   start on the title screen; next stage (or finish, after stage 4)\n"
    "          on a result screen\n"
    "  Space   thrust up (hold)\n"
    "  V       change the camera: chase, first person, side\n"
    "  Shift   retry a failed stage on its result screen\n"
    "  F1      save a screenshot\n"
    "Close the window to quit at any time.\n"
    "\n"
    "Started in a folder that holds its DATA, the game keeps its save (SD.kestravon),\n"
    "score board, screenshots and every run (runs/*.krun) there; otherwise in\n"
#ifdef _WIN32
    "the program's own folder, or in %LOCALAPPDATA%\\KESTRAVON where that\n"
    "folder cannot be written.\n"
#else
    "$XDG_DATA_HOME/kestravon (~/.local/share/kestravon).\n"
#endif
    "\n"
    "  --daily           play today's course: the same four courses for every\n"
    "                    player on this day (UTC)\n"
    "  --watch FILE      watch the run FILE (a .krun file, also given alone) as it\n"
    "                    was played; Esc ends it, P pauses, Right arrow runs it 4x\n"
#ifdef KESTRAVON_RACE
    "  --race FILE       play the courses of the run FILE against its ghost: its\n"
    "                    light trail, where it was at the same moment of each stage\n"
#endif
    "  --link FILE       print the link that plays the run FILE in a browser, on\n"
    "                    the site given by --site URL or built in\n"
    "  --help            show this text\n"
    "  --version         show the version\n";

constexpr int kUsageError = 2;

int usageError(const char* unexpected) {
    std::fprintf(stderr, "kestravon: unexpected argument '%s'\n%s", unexpected, kUsage);
    return kUsageError;
}

// --link FILE [--site URL]
int printLink(int argc, char** argv) {
    const char* file = nullptr;
    const char* site = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--site") == 0 && i + 1 < argc && site == nullptr) {
            site = argv[++i];
        } else if (file == nullptr && argv[i][0] != '-') {
            file = argv[i];
        } else {
            return usageError(argv[i]);
        }
    }
    if (file == nullptr) return usageError("--link");
    std::string link, why;
    if (!runLink(file, site != nullptr ? site : KESTRAVON_SITE_URL, link, why)) {
        std::fprintf(stderr, "kestravon: %s\n", why.c_str());
        return kUsageError;
    }
    return kit::answerPlayer(link.c_str(), 1) == 0 ? 0 : 1;
}

bool endsWithRunSuffix(const std::string& path) {
    if (path.size() < 5) return false;
    std::string tail = path.substr(path.size() - 5);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".krun";
}

// A run to watch or race, read and checked before any window opens: a file
// that is no run of these rules is refused in one line.
int loadRun(const char* path, runs::RunFile& run, const char* doing) {
    std::string line;
    // Told where the player sees it: a run opened from the desktop has no terminal.
    if (!loadPlayableRun(path, run, doing, line)) {
        kit::tellPlayer(line.c_str());
        return kUsageError;
    }
    return -1;
}

int loadWatched(const char* path, runs::RunFile& run) { return loadRun(path, run, "watch"); }

// How the program goes on after its command line.
enum class Mode { Play, Watch, Race };

// -1: play as asked in `start`; otherwise the exit code, after the answer.
int answerCommandLine(int argc, char** argv, GameStart& start, runs::RunFile& watched, Mode& mode) {
    if (argc <= 1) return -1;
    const std::string first = argv[1];
    if (first == "--link") return printLink(argc, argv);
    // A file opened from the desktop (or dropped on the game) comes alone.
    if (argc == 2 && first[0] != '-' && endsWithRunSuffix(first)) {
        mode = Mode::Watch;
        return loadWatched(argv[1], watched);
    }
    if (first == "--watch") {
        if (argc != 3) return usageError(argc < 3 ? "--watch" : argv[3]);
        mode = Mode::Watch;
        return loadWatched(argv[2], watched);
    }
#ifdef KESTRAVON_RACE
    if (first == "--race") {
        if (argc != 3) return usageError(argc < 3 ? "--race" : argv[3]);
        mode = Mode::Race;
        return loadRun(argv[2], watched, "race");
    }
#endif
    if (argc > 2) return usageError(argv[2]);
    if (first == "--version") {
        kit::answerPlayer("KESTRAVON " KESTRAVON_VERSION, 0);
        return 0;
    }
    if (first == "--help") {
        std::string help = std::string(kUsage) + "\n" + kHelp;
        help.pop_back();   // the last line end is the answer's
        kit::answerPlayer(help.c_str(), 0);
        return 0;
    }
    if (first == "--daily") {
        start.daily = utcDate();
        return -1;
    }
    return usageError(argv[1]);
}

}  // namespace

int main(int argc, char** argv) {
    GameStart start;
    runs::RunFile given;
    Mode mode = Mode::Play;
    if (const int answered = answerCommandLine(argc, argv, start, given, mode); answered >= 0)
        return answered;
    // Watching writes nothing, not even the first save of a new player folder.
    enterWorkingFolder(mode != Mode::Watch);
    if (mode == Mode::Watch) return watchMain(given);
#ifdef KESTRAVON_RACE
    if (mode == Mode::Race) return raceMain(given);
#endif
    return gameMain(start);
}
