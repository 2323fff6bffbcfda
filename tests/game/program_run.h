// Whole program runs in the current folder, for rules that span runs
// (the save record and the score board outlive the process).
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "persist/persist.h"
#include "platform/backends/headless/headless_kit.h"

// Starts the program as a new process would (record zero, fresh kit), runs
// `frames` loop iterations, lets `during` change the state, closes the window
// and shuts down.
inline void runProgram(int frames = 3,
                       const std::function<void(GameSession&)>& during = {},
                       headless::Options options = {}) {
    std::memset(&SaveRecord, 0, sizeof SaveRecord);
    headless::reset(options);
    GameSession session;
    AssetSet assets;
    startUp(session, assets);
    for (int i = 0; i < frames; ++i) runFrame(session, assets);
    if (during) during(session);
    headless::requestClose();
    runFrame(session, assets);
    shutDown(session);
}

inline std::vector<unsigned char> fileBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const char* path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
