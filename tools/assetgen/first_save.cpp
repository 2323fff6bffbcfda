#include <cstring>

#include "assetgen.h"

namespace assetgen {

// Left edges for the result screens' texts in the game's proportional face
// ("Meiryo UI"; IPAPGothic stands in for it on Linux): each text stands
// centred in the window, except the run's two size-40 lines, which share a
// left edge so that the high score, even with seven digits, ends before its
// blinking record text at x 750.
const TextAnchorX kFirstSaveAnchors[8] = {
    {0, 290},   // "ALLSCORE:…", size 40
    {1, 537},   // "Enter To Next"
    {2, 532},   // "Shift To Return"
    {3, 532},   // "Enter To Finish"
    {4, 0},     // stage high score on the HUD, under the score
    {5, 499},   // stage high score on the result screens
    {6, 290},   // run high score, size 40
    {7, 524},   // "SCORE:…"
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
