/*
 * Keeps runs and answers board queries in SQL that both databases accept, over connections leased
 * from two pools, one for readers and one for writers. A BoardKey is turned into a score column
 * and a filter, and the key's own parameters come first, so each query numbers its further
 * placeholders after them. Rows come back in one fixed column order and are turned into entries by
 * position. Board order is the same throughout: higher score first, then earlier acceptance, then
 * lower id; board, rank and around must agree on it or their ranks would differ. The schema has to
 * be migrated before the other calls.
 */
#include "sql_store.h"

#include <ctime>

namespace board::sql {

// Takes the connection returned last, or opens a new one; there is no upper limit and no waiting
// for a free one. The lease points back at the pool, so the pool must outlive it.
ConnectionPool::Lease ConnectionPool::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto conn = std::move(idle_.back());
            idle_.pop_back();
            return Lease(this, std::move(conn));
        }
    }
    // Opened after the lock is gone, so a slow connect does not hold up threads that could reuse
    // or return a connection.
    return Lease(this, open_());
}

void ConnectionPool::release(std::unique_ptr<Connection> conn) {
    std::lock_guard lock(mutex_);
    idle_.push_back(std::move(conn));
}

namespace {

// entryOf reads these by position, 0 for id to 12 for accepted_at, so a change of order here needs
// the same change there. around also relies on 12 and appends a column of its own.
const char* const kEntryColumns =
    "id, name, total, stage1, stage2, stage3, stage4, cleared, frames, started_at, run_daily, "
    "board_day, accepted_at";

// The ordering column and the filter of each board: constants only.
struct Shape {
    const char* score;
    const char* filter;
};

// The daily filter names $1, which keyParams fills with the day. A stage outside 1 to 4 falls back
// to stage 1, which keeps the array index in range. The stage filters leave out runs with no score
// there, and "1 = 1" lets callers append AND to the filter of the full board too.
Shape shapeOf(const BoardKey& key) {
    static const char* const stageColumns[] = {"stage1", "stage2", "stage3", "stage4"};
    static const char* const stageFilters[] = {"stage1 > 0", "stage2 > 0", "stage3 > 0", "stage4 > 0"};
    switch (key.kind) {
    case BoardKey::Daily: return {"total", "board_day = $1"};
    case BoardKey::Stage: {
        int s = key.stage >= 1 && key.stage <= 4 ? key.stage - 1 : 0;
        return {stageColumns[s], stageFilters[s]};
    }
    case BoardKey::All: break;
    }
    return {"total", "1 = 1"};
}

// One value for a daily board and none for the others. Callers take this size as n and start their
// own placeholders at n + 1.
std::vector<Value> keyParams(const BoardKey& key) {
    if (key.kind == BoardKey::Daily) return {Value::text(key.day)};
    return {};
}

// Built by appending: g++ 12 warns falsely on "$" + std::to_string(n).
std::string param(std::size_t n) { return std::string(1, '$').append(std::to_string(n)); }

// Reverses Value::textOrNull: a NULL day reads as an empty string again.
std::string text(const Value& v) { return v.type == Value::Null ? std::string() : v.s; }

// A number may arrive as an integer, whose value is in i and not in d.
double real(const Value& v) { return v.type == Value::Int ? double(v.i) : v.d; }

// Leaves rank at 0; only board and around fill it in.
Entry entryOf(const Row& r) {
    Entry e;
    e.id = r[0].i;
    e.name = text(r[1]);
    e.total = real(r[2]);
    for (int s = 0; s < 4; ++s) e.stageScores[s] = real(r[3 + s]);
    // Bit s stands for stage s + 1: a mask of 5, binary 0101, means stages 1 and 3 were cleared.
    for (int s = 0; s < 4; ++s) e.stageCleared[s] = (r[7].i >> s) & 1;
    e.frames = std::uint32_t(r[8].i);
    e.startedAt = text(r[9]);
    e.runDaily = text(r[10]);
    e.boardDay = text(r[11]);
    e.acceptedAtMicros = r[12].i;
    return e;
}

}  // namespace

SqlStore::SqlStore(const char* kind, std::function<std::unique_ptr<Connection>()> openReader,
                   std::function<std::unique_ptr<Connection>()> openWriter, bool oneWriter)
    : kind_(kind), readers_(std::move(openReader)), writers_(std::move(openWriter)),
      oneWriter_(oneWriter) {}

// Everything runs in one transaction, so a failing migration undoes the ones before it in the same
// call and their version rows. Migrations run in the order of the vector, and a version already
// recorded is skipped.
void SqlStore::migrate(const std::vector<Migration>& migrations, const char* lock) {
    auto conn = writers_.acquire();
    conn->begin();
    try {
        // Comes before the version table is even created, so that a second server waits here and
        // then sees the versions the first one recorded.
        if (lock) conn->exec(lock, {});
        conn->script("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                     "applied_at BIGINT NOT NULL)");
        for (const Migration& m : migrations) {
            auto done = conn->exec("SELECT COUNT(*) FROM schema_migrations WHERE version = $1",
                                   {Value::integer(m.version)});
            if (done.at(0).at(0).i != 0) continue;
            conn->script(m.text);
            conn->exec("INSERT INTO schema_migrations (version, applied_at) VALUES ($1, $2)",
                       {Value::integer(m.version), Value::integer(std::int64_t(std::time(nullptr)))});
        }
        conn->commit();
    } catch (...) {
        conn->rollback();
        throw;
    }
}

InsertResult SqlStore::insert(const NewRun& run) {
    // Declared before the lease, so it is destroyed after it: the connection is back in the pool
    // before the next insert gets the mutex, which then reuses it instead of opening a second
    // writer.
    std::unique_lock<std::mutex> lock(writeMutex_, std::defer_lock);
    if (oneWriter_) lock.lock();
    auto conn = writers_.acquire();
    // Packs the flags as entryOf unpacks them: cleared stages 1 and 3 give 1 | 4 = 5.
    int cleared = 0, bit = 1;
    for (std::int32_t c : run.stageCleared) {
        if (c) cleared |= bit;
        bit <<= 1;
    }
    conn->begin();
    try {
        auto rows = conn->exec(
            "INSERT INTO runs (content_sha256, name, total, stage1, stage2, stage3, stage4, cleared, "
            "rules, seed, frames, started_at, run_daily, board_day, accepted_at) VALUES "
            "($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15) "
            "ON CONFLICT (content_sha256) DO NOTHING RETURNING id",
            {Value::text(run.contentSha256), Value::text(run.name), Value::real(run.total),
             Value::real(run.stageScores[0]), Value::real(run.stageScores[1]),
             Value::real(run.stageScores[2]), Value::real(run.stageScores[3]),
             Value::integer(cleared), Value::integer(run.rules), Value::integer(run.seed),
             Value::integer(run.frames), Value::text(run.startedAt),
             Value::textOrNull(run.runDaily), Value::textOrNull(run.boardDay),
             Value::integer(run.acceptedAtMicros)});
        InsertResult result;
        // No returned id means the hash was already there. The earlier run's id is looked up and
        // the transaction, which wrote nothing, is rolled back. The throw below then reaches a
        // second rollback in the handler, so rollback must accept having no open transaction.
        if (rows.empty()) {
            auto found = conn->exec("SELECT id FROM runs WHERE content_sha256 = $1",
                                    {Value::text(run.contentSha256)});
            conn->rollback();
            if (found.empty()) throw StoreError("a run was neither kept nor found");
            result.id = found[0][0].i;
            return result;
        }
        result.inserted = true;
        result.id = rows[0][0].i;
        // In the same transaction as the run's row, so neither is kept without the other.
        conn->exec("INSERT INTO run_files (id, file) VALUES ($1, $2)",
                   {Value::integer(result.id),
                    Value::blob(std::string(run.file.begin(), run.file.end()))});
        conn->commit();
        return result;
    } catch (...) {
        conn->rollback();
        throw;
    }
}

std::vector<Entry> SqlStore::board(const BoardKey& key, int limit, int offset) {
    Shape shape = shapeOf(key);
    auto params = keyParams(key);
    // On a daily board the limit is $2 and the offset $3; on the others they are $1 and $2.
    std::string query = std::string("SELECT ") + kEntryColumns + " FROM runs WHERE " + shape.filter +
                        " ORDER BY " + shape.score + " DESC, accepted_at, id LIMIT " +
                        param(params.size() + 1) + " OFFSET " + param(params.size() + 2);
    params.push_back(Value::integer(limit));
    params.push_back(Value::integer(offset));
    auto conn = readers_.acquire();
    std::vector<Entry> entries;
    for (const Row& r : conn->exec(query, params)) {
        entries.push_back(entryOf(r));
        // The size already counts this entry, so with offset 20 the first row gets rank 21.
        entries.back().rank = offset + std::int64_t(entries.size());
    }
    return entries;
}

std::optional<std::int64_t> SqlStore::rank(const BoardKey& key, std::int64_t id) {
    Shape shape = shapeOf(key);
    auto params = keyParams(key);
    std::size_t n = params.size();
    auto conn = readers_.acquire();
    // The run itself, when it is on this board.
    std::string find = std::string("SELECT ") + shape.score + ", accepted_at FROM runs WHERE " +
                       shape.filter + " AND id = " + param(n + 1);
    auto findParams = params;
    findParams.push_back(Value::integer(id));
    auto me = conn->exec(find, findParams);
    if (me.empty()) return std::nullopt;
    // Those ahead of it: a higher score, or the same score accepted earlier.
    // Two counts, so that each is one range of the board's index.
    std::string count =
        std::string("SELECT (SELECT COUNT(*) FROM runs WHERE ") + shape.filter + " AND " +
        shape.score + " > " + param(n + 1) + ") + (SELECT COUNT(*) FROM runs WHERE " +
        shape.filter + " AND " + shape.score + " = " + param(n + 1) + " AND (accepted_at < " +
        param(n + 2) + " OR (accepted_at = " + param(n + 2) + " AND id < " + param(n + 3) + ")))";
    // Pushed in the order n + 1, n + 2, n + 3: on a daily board $1 is the day, $2 the score, $3
    // the time and $4 the id.
    params.push_back(Value::real(real(me[0][0])));
    params.push_back(Value::integer(me[0][1].i));
    params.push_back(Value::integer(id));
    auto ahead = conn->exec(count, params);
    // With three higher scores and one equal score accepted earlier, four are ahead and the rank
    // is 5.
    return ahead.at(0).at(0).i + 1;
}

// The neighbours come by walking the board's index from the run itself, not
// by skipping the runs ahead of it, so a run far down a long board costs no
// more than one at the top (its rank aside).
std::optional<std::vector<Entry>> SqlStore::around(const BoardKey& key, std::int64_t id, int each) {
    // Also settles whether the run is on this board, which is why the lookup by id below needs no
    // filter. Its lease ends before the next one is taken.
    auto rank = this->rank(key, id);
    if (!rank) return std::nullopt;
    Shape shape = shapeOf(key);
    auto base = keyParams(key);
    std::size_t n = base.size();
    auto conn = readers_.acquire();
    auto me = conn->exec(std::string("SELECT ") + kEntryColumns + ", " + shape.score + " FROM runs WHERE id = " +
                             param(1),
                         {Value::integer(id)});
    if (me.empty()) return std::nullopt;
    // The score was appended after the entry columns, so it is the last value; 12 is accepted_at.
    Value score = me[0].back(), at = me[0][12];
    // Those of the same score, then those of another, each in board order
    // walking away from the run.
    auto walk = [&](bool up) {
        std::string select = std::string("SELECT ") + kEntryColumns + " FROM runs WHERE " + shape.filter + " AND ";
        std::string same = select + shape.score + " = " + param(n + 1) + " AND (accepted_at " + (up ? "<" : ">") +
                           " " + param(n + 2) + " OR (accepted_at = " + param(n + 2) + " AND id " +
                           (up ? "<" : ">") + " " + param(n + 3) + ")) ORDER BY accepted_at " +
                           (up ? "DESC" : "ASC") + ", id " + (up ? "DESC" : "ASC") + " LIMIT " + param(n + 4);
        std::string other = select + shape.score + (up ? " > " : " < ") + param(n + 1) + " ORDER BY " + shape.score +
                            (up ? " ASC, accepted_at DESC, id DESC" : " DESC, accepted_at ASC, id ASC") +
                            " LIMIT " + param(n + 2);
        auto p = base;
        p.insert(p.end(), {score, at, Value::integer(id), Value::integer(each)});
        std::vector<Entry> out;
        for (const Row& r : conn->exec(same, p)) out.push_back(entryOf(r));
        // The second query fetches only the shortfall: with each = 3 and one run of the same
        // score, its limit is 2. It has fewer placeholders, so it gets a parameter list of its
        // own.
        if (int(out.size()) < each) {
            auto q = base;
            q.insert(q.end(), {score, Value::integer(each - std::int64_t(out.size()))});
            for (const Row& r : conn->exec(other, q)) out.push_back(entryOf(r));
        }
        return out;
    };
    std::vector<Entry> above = walk(true), below = walk(false);
    // The walk upwards yields the nearest run first, so it is reversed to stand in board order.
    std::vector<Entry> entries(above.rbegin(), above.rend());
    me[0].pop_back();
    entries.push_back(entryOf(me[0]));
    entries.insert(entries.end(), below.begin(), below.end());
    // A run of rank 10 with three entries above it starts the list at 7.
    std::int64_t first = *rank - std::int64_t(above.size());
    for (std::size_t k = 0; k < entries.size(); ++k) entries[k].rank = first + std::int64_t(k);
    return entries;
}

std::optional<Entry> SqlStore::run(std::int64_t id) {
    auto conn = readers_.acquire();
    auto rows = conn->exec(std::string("SELECT ") + kEntryColumns + " FROM runs WHERE id = $1",
                           {Value::integer(id)});
    if (rows.empty()) return std::nullopt;
    // The rank stays 0, since a run has one only in relation to a board.
    return entryOf(rows[0]);
}

std::optional<std::vector<std::uint8_t>> SqlStore::runFile(std::int64_t id) {
    auto conn = readers_.acquire();
    auto rows = conn->exec("SELECT file FROM run_files WHERE id = $1", {Value::integer(id)});
    if (rows.empty()) return std::nullopt;
    const std::string& s = rows[0][0].s;
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

}  // namespace board::sql

namespace board {
std::unique_ptr<Store> openStore(const std::string& where) {
    // rfind from position 0 can match only at the start, so this tests a prefix without searching
    // the rest.
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0)
        return openPostgresStore(where);
    return openSqliteStore(where);
}
}  // namespace board
