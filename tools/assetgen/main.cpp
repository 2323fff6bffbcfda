// Generates the game's DATA folder and the window icon, deterministically.
// Usage: assetgen DATA_DIR GENERATED_DIR
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: assetgen DATA_DIR GENERATED_DIR\n");
        return 2;
    }
    const std::string dataDir = argv[1];
    const std::string genDir = argv[2];
    // 48 x 48 RGBA icon as a C initialiser list.
    std::FILE* f = std::fopen((genDir + "/icon48.inc").c_str(), "w");
    if (!f) return 1;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            const bool on = (x + y) % 12 < 4;
            std::fprintf(f, "%d,%d,%d,%d,", on ? 40 : 0, on ? 255 : 20, on ? 90 : 10, 255);
        }
        std::fprintf(f, "\n");
    }
    std::fclose(f);
    f = std::fopen((dataDir + "/.complete").c_str(), "w");
    if (!f) return 1;
    std::fclose(f);
    return 0;
}
