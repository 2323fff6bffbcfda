/*
 * Keeps a short list of scan codes with one state bit each, which replaced() searches and every
 * replaceKeys call overwrites whole.
 */
#include "platform/core/replaced_keys.h"

#include "platform/kit.h"

namespace {

constexpr int kMostKeys = 8;
int replacedCodes[kMostKeys];
int replacedCount = 0;
unsigned replacedBits = 0;

}  // namespace

namespace keys {

bool replaced(int scanCode, int& down) {
    for (int i = 0; i < replacedCount; ++i) {
        if (replacedCodes[i] == scanCode) {
            down = (replacedBits >> i) & 1u;
            return true;
        }
    }
    return false;
}

}  // namespace keys

namespace kit {

void replaceKeys(const int* scanCodes, int count, unsigned downBits) {
    // A null list or a count of zero or less leaves no key replaced; codes past the eighth are
    // dropped.
    replacedCount = scanCodes == nullptr || count < 0 ? 0 : (count > kMostKeys ? kMostKeys : count);
    for (int i = 0; i < replacedCount; ++i) replacedCodes[i] = scanCodes[i];
    replacedBits = downBits;
}

}  // namespace kit
