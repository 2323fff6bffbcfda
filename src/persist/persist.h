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

#ifdef KESTRAVON_TABLES_PER_THREAD
// Each simulating thread's own record (see play.h).
extern thread_local SaveRecordData* threadSaveRecord;
#define SaveRecord (*threadSaveRecord)
#else
extern SaveRecordData SaveRecord;
#endif

enum class SaveRead {
    Read,        // the file's bytes are in the record (a short file fills its start)
    NoFile,      // no save yet: the record keeps what it held
    Unreadable,  // a save is there but cannot be read: the record is zero
};
// `error`, when given, receives the system's error number of an unreadable save.
SaveRead readSaveRecord(const char* fileName, int* error = nullptr);
// Replaces the file with the record's 240 bytes, all or nothing; false on failure.
bool writeSaveRecord(const char* fileName);
// Adds one start to the play count, wrapping in two's complement.
void raisePlayCount();

// Appends this run's entry whole, or leaves the board as it was and tells
// the player why; false then.
bool appendScoreBoard(const GameSession& session);

// F1: the picture goes to the first "KestravonSystemImage%d.bmp" after
// screenshotCount that is free, so earlier pictures are never replaced. At
// most this many names are tried per press; the next press goes on from there.
inline constexpr int kScreenshotNamesPerCapture = 10000;
void screenshotStep(GameSession& session, const AssetSet& assets);
