// The board's storage: one schema on SQLite (embedded, one writer) or on
// PostgreSQL (any number of servers on one database). Every value reaches the
// database as a bound parameter; the SQL text is built from constants only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

// A run the server has re-simulated, ready to be kept.
struct NewRun {
    std::string name;           // already checked and normalised
    std::string contentSha256;  // of the file's bytes: the same file is kept once
    std::vector<std::uint8_t> file;
    double total = 0;
    double stageScores[4] = {};
    std::int32_t stageCleared[4] = {};
    std::uint32_t rules = 0, seed = 0, frames = 0;
    std::string startedAt;
    std::string runDaily;       // the daily course's date, empty when not a daily run
    std::string boardDay;       // the day's board it ranks on, empty when none
    std::int64_t acceptedAtMicros = 0;
};

// One line of a board, or one run's page.
struct Entry {
    std::int64_t rank = 0;
    std::int64_t id = 0;
    std::string name;
    double total = 0;
    double stageScores[4] = {};
    std::int32_t stageCleared[4] = {};
    std::uint32_t frames = 0;
    std::string startedAt;
    std::string runDaily;
    std::string boardDay;
    std::int64_t acceptedAtMicros = 0;
};

// Which board: every run, one day's daily runs, or one stage's scores.
struct BoardKey {
    enum Kind { All, Daily, Stage } kind = All;
    std::string day;  // Daily: "YYYY-MM-DD"
    int stage = 0;    // Stage: 1 to 4
};

struct InsertResult {
    bool inserted = false;  // false: the same file was already kept
    std::int64_t id = 0;    // the new run, or the one kept before
};

class Store {
public:
    virtual ~Store() = default;
    // Durable (committed) when it returns; throws StoreError on failure.
    virtual InsertResult insert(const NewRun& run) = 0;
    virtual std::vector<Entry> board(const BoardKey& key, int limit, int offset) = 0;
    // 1-based rank of a run on a board; nothing when it is not on that board.
    virtual std::optional<std::int64_t> rank(const BoardKey& key, std::int64_t id) = 0;
    // The run with up to `each` runs above and below it, ranked; nothing when
    // it is not on that board.
    virtual std::optional<std::vector<Entry>> around(const BoardKey& key, std::int64_t id, int each) = 0;
    virtual std::optional<Entry> run(std::int64_t id) = 0;
    virtual std::optional<std::vector<std::uint8_t>> runFile(std::int64_t id) = 0;
    virtual const char* kind() const = 0;
};

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL, anything else is a
// SQLite file. Applies the migrations the database lacks. Throws StoreError.
std::unique_ptr<Store> openStore(const std::string& where);
std::unique_ptr<Store> openSqliteStore(const std::string& path);
std::unique_ptr<Store> openPostgresStore(const std::string& conninfo);


}  // namespace board
