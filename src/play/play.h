// The course, its coins, the player's recorded path, and the play rules.
#pragma once

#include <cstdint>

#include "game/game_session.h"

inline constexpr int kTableCapacity = 99999;

struct CourseTableData {
    std::int32_t kind[kTableCapacity];
    std::int32_t row1[kTableCapacity];
    std::int32_t row2[kTableCapacity];
};

struct CoinTableData {
    double angle[kTableCapacity];
    double taken[kTableCapacity];
};

// One entry per play frame at index frameIndex. The arrays are a ring (entry k
// lives at k mod capacity) so any length of play records and draws correctly;
// read them through trailX/trailHeight, never directly. `recorded` holds, per
// slot, 1 + the index last recorded there since the trail was cleared (0: none).
struct TrailHistoryData {
    double x[kTableCapacity];
    double height[kTableCapacity];
    std::uint32_t recorded[kTableCapacity];
};

#ifdef KESTRAVON_TABLES_PER_THREAD
// Simulations side by side (the board verifies runs on several threads): each
// thread plays on tables of its own, which runs::freshThreadTables makes.
struct PlayTables {
    CourseTableData course;
    CoinTableData coins;
    TrailHistoryData trail;
};
extern thread_local PlayTables* threadPlayTables;
#define CourseTable (threadPlayTables->course)
#define CoinTable (threadPlayTables->coins)
#define TrailHistory (threadPlayTables->trail)
#else
extern CourseTableData CourseTable;
extern CoinTableData CoinTable;
extern TrailHistoryData TrailHistory;
#endif

// --- course table -------------------------------------------------------------
void generateCourse(GameSession& session);

// --- trail history --------------------------------------------------------------
void trailRecord(std::int32_t index, double x, double height);
double trailX(std::int32_t index);        // 0 below index 0 and for entries never written
double trailHeight(std::int32_t index);
// True when the entry was recorded since the trail was last cleared (the
// attempt began): only those are part of the player's path.
bool trailRecorded(std::int32_t index);
void trailClear();

// --- play frame steps, in the order the frame runs them ------------------------
void advanceFrameIndex(GameSession& session);                    // step 1
void scrollStep(GameSession& session);                           // step 2
void clearedHold(GameSession& session);                          // step 3
void columnPass(GameSession& session, const AssetSet& assets);   // step 6
// The column pass's picture: blocks, coins not taken, the ruler's labels.
void drawColumns(const GameSession& session, const AssetSet& assets);
void motionStep(GameSession& session, const AssetSet& assets);   // step 7: playerX = 300, then motion
void bandLimits(GameSession& session, const AssetSet& assets);   // step 8
void invincibilityTimer(GameSession& session);                   // step 9
void twistAndRecord(GameSession& session);                       // step 10
void stageEndTest(GameSession& session);                         // step 15

// Reset for a new attempt, called by the retry and next-stage actions: motion
// fields, lives, the whole trail and the coins.
void resetAttempt(GameSession& session);
