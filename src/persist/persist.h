// The save record, the score board and screenshots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/game_session.h"

struct TextAnchor {
    std::int32_t x;
    std::int32_t y;
};

// The save file is this record's memory image: 240 bytes, little-endian.
struct SaveRecordData {
    double totalHighScore;
    double stageHighScore[10];
    double stageBestDistance[10];
    std::int32_t playCount;
    TextAnchor textAnchor[8];
    std::uint8_t padding[4];
};
static_assert(sizeof(SaveRecordData) == 240);
static_assert(offsetof(SaveRecordData, totalHighScore) == 0);
static_assert(offsetof(SaveRecordData, stageHighScore) == 8);
static_assert(offsetof(SaveRecordData, stageBestDistance) == 88);
static_assert(offsetof(SaveRecordData, playCount) == 168);
static_assert(offsetof(SaveRecordData, textAnchor) == 172);
static_assert(offsetof(SaveRecordData, padding) == 236);

extern SaveRecordData SaveRecord;

void readSaveRecord(const char* fileName);
void writeSaveRecord(const char* fileName);
// Adds one start to the play count, wrapping in two's complement.
void raisePlayCount();

void appendScoreBoard(const GameSession& session);

void screenshotStep(GameSession& session, const AssetSet& assets);
