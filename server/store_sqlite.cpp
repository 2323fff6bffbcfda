// SQLite: one file, write-ahead log, one writer at a time, readers beside it.
// A commit is synchronous (synchronous=FULL), so an accepted run is on disk
// before the server answers.
#include "sql_store.h"

#include <sqlite3.h>

namespace board {
namespace {

using sql::Row;
using sql::Value;

// Owns one database handle and the statements prepared on it. SQLite's own mutex is switched off
// by NOMUTEX, so this relies on the pool lending a connection to one thread at a time.
class SqliteConnection : public sql::Connection {
public:
    SqliteConnection(const std::string& path, bool writer) {
        // Only a writer may create the file, so a writer has to open it before the first reader
        // does.
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open usually still yields a handle, which holds the message and must be
            // closed; without one there was no memory for it.
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw StoreError("cannot open " + path + ": " + why);
        }
        // In milliseconds, and set before the scripts below so that they too wait for a lock.
        sqlite3_busy_timeout(db_, 5000);
        sqlite3_extended_result_codes(db_, 1);
        // Foreign keys are a setting of the connection, not of the file, so readers and writers
        // each turn them on.
        script("PRAGMA foreign_keys = ON");
        // The journal mode is stored in the file, so readers find it there; synchronous matters
        // only to the connection that commits.
        if (writer) script("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL");
    }
    ~SqliteConnection() override {
        // Statements go first: sqlite3_close refuses to close a handle that still has some.
        for (auto& [text, stmt] : cache_) sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }

    std::vector<Row> exec(const std::string& query, const std::vector<Value>& params) override {
        sqlite3_stmt* stmt = prepare(query);
        // The statement comes from the cache and may have been left half bound by an earlier
        // failure. A reset alone keeps old bindings, hence the second call.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        for (std::size_t k = 0; k < params.size(); ++k) {
            std::string name(1, '$');
            name.append(std::to_string(k + 1));
            // SQLite treats $1 as a name and numbers names by first appearance: in "b = $2 AND a =
            // $1" the name $2 has index 1. Looking the index up keeps the meaning the same as in
            // PostgreSQL, and a name used twice is bound once.
            int index = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (index == 0) throw StoreError("no parameter " + name + " in: " + query);
            const Value& v = params[k];
            int rc = SQLITE_OK;
            switch (v.type) {
            case Value::Null: rc = sqlite3_bind_null(stmt, index); break;
            case Value::Int: rc = sqlite3_bind_int64(stmt, index, v.i); break;
            case Value::Real: rc = sqlite3_bind_double(stmt, index, v.d); break;
            case Value::Text:
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the cached statement holds no
                // pointer into params after the call.
                rc = sqlite3_bind_text(stmt, index, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
                break;
            case Value::Blob:
                rc = sqlite3_bind_blob(stmt, index, v.s.data(), int(v.s.size()), SQLITE_TRANSIENT);
                break;
            }
            if (rc != SQLITE_OK) fail("bind");
        }
        std::vector<Row> rows;
        for (;;) {
            int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                // Ends the failed statement so that it does not stay active; the reset reports the
                // same error, so fail still finds its message.
                sqlite3_reset(stmt);
                fail("step");
            }
            Row row(sqlite3_column_count(stmt));
            for (int c = 0; c < int(row.size()); ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER: row[c] = Value::integer(sqlite3_column_int64(stmt, c)); break;
                case SQLITE_FLOAT: row[c] = Value::real(sqlite3_column_double(stmt, c)); break;
                case SQLITE_TEXT:
                    row[c] = Value::text(std::string(
                        reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                        std::size_t(sqlite3_column_bytes(stmt, c))));
                    break;
                case SQLITE_BLOB: {
                    const char* p = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                    // SQLite returns a null pointer for a blob of length zero, and a std::string
                    // must not be built from null.
                    row[c] = Value::blob(std::string(p ? p : "", std::size_t(sqlite3_column_bytes(stmt, c))));
                    break;
                }
                // NULL leaves the cell at its default type.
                default: break;
                }
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(stmt);
        return rows;
    }

    void script(const std::string& text) override {
        char* error = nullptr;
        if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite allocated the message, so it is copied and then freed before the throw.
            std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError("sqlite: " + why);
        }
    }
    // IMMEDIATE takes the write lock at once, so a busy database waits for the
    // busy timeout here instead of failing at the first write.
    void begin() override { script("BEGIN IMMEDIATE"); }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override {
        // Autocommit is on when no transaction is open, as after an earlier rollback or an error
        // for which SQLite rolled back by itself; a ROLLBACK would then fail.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }

private:
    sqlite3_stmt* prepare(const std::string& query) {
        // Query texts differ by kind of board and not by value, so the list stays short enough to
        // search in order. Sharing a statement works because exec gathers its rows before it
        // returns.
        for (auto& [text, stmt] : cache_)
            if (text == query) return stmt;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, query.c_str(), int(query.size()), &stmt, nullptr) != SQLITE_OK)
            fail("prepare");
        cache_.emplace_back(query, stmt);
        return stmt;
    }
    [[noreturn]] void fail(const char* what) {
        throw StoreError(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
    }

    sqlite3* db_ = nullptr;
    std::vector<std::pair<std::string, sqlite3_stmt*>> cache_;
};

}  // namespace

// The migration leases a writer first, which creates the file and sets its journal mode before a
// reader opens it. It needs no lock statement, since BEGIN IMMEDIATE already keeps a second
// process out until the commit.
std::unique_ptr<Store> openSqliteStore(const std::string& path) {
    auto store = std::make_unique<sql::SqlStore>(
        "sqlite", [path] { return std::make_unique<SqliteConnection>(path, false); },
        [path] { return std::make_unique<SqliteConnection>(path, true); }, true);
    store->migrate(sql::kSqliteMigrations, nullptr);
    return store;
}

}  // namespace board
