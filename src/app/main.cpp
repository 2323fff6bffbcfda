#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "platform/records/working_folder.h"

namespace {

// The game takes no options. These two answer what a desktop, a package
// manager or a curious player asks a program, without opening a window.
constexpr const char* kUsage = "Usage: kestravon [--help | --version]\n";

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
    "score board and screenshots there; otherwise in $XDG_DATA_HOME/kestravon\n"
    "(~/.local/share/kestravon).\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

constexpr int kUsageError = 2;

// -1: no arguments, play; otherwise the exit code, after the answer.
int answerCommandLine(int argc, char** argv) {
    if (argc <= 1) return -1;
    const bool version = std::strcmp(argv[1], "--version") == 0;
    const bool help = std::strcmp(argv[1], "--help") == 0;
    if (argc == 2 && version) {
        std::printf("KESTRAVON %s\n", KESTRAVON_VERSION);
        return 0;
    }
    if (argc == 2 && help) {
        std::printf("%s\n%s", kUsage, kHelp);
        return 0;
    }
    // The first argument that has no place here.
    const char* unexpected = (version || help) ? argv[2] : argv[1];
    std::fprintf(stderr, "kestravon: unexpected argument '%s'\n%s", unexpected, kUsage);
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = answerCommandLine(argc, argv); answered >= 0) return answered;
    enterWorkingFolder();
    return gameMain();
}
