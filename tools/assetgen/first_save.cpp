#include <cstring>

#include "assetgen.h"

namespace assetgen {

// Left edges for the game's fonts (about 10 px a character at size 20 and
// 22 px at size 40), so each text stands around the middle of the window.
const TextAnchorX kFirstSaveAnchors[8] = {
    {0, 360},   // "ALLSCORE:…", size 40
    {1, 532},   // "Enter To Next"
    {2, 522},   // "Shift To Return"
    {3, 522},   // "Enter To Finish"
    {4, 0},     // stage high score on the HUD, under the score
    {5, 517},   // stage high score on the result screens
    {6, 360},   // run high score, size 40, clear of its record text at x 750
    {7, 530},   // "SCORE:…"
};

std::vector<std::uint8_t> firstSaveRecord() {
    // 240 bytes, little-endian: scores (0..167), play count (168), eight
    // (x, y) anchors (172..235), padding.
    std::vector<std::uint8_t> record(240, 0);
    for (const TextAnchorX& anchor : kFirstSaveAnchors) {
        const std::uint32_t x = static_cast<std::uint32_t>(anchor.x);
        for (int b = 0; b < 4; ++b)
            record[172 + 8 * anchor.index + b] = static_cast<std::uint8_t>(x >> (8 * b));
    }
    return record;
}

}  // namespace assetgen
