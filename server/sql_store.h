// What both databases share: the queries, and the store written once over a
// small connection interface that each database implements.
#pragma once

#include "store.h"

#include <functional>
#include <mutex>

namespace board::sql {

struct Value {
    enum Type { Null, Int, Real, Text, Blob } type = Null;
    std::int64_t i = 0;
    double d = 0;
    std::string s;  // text, or the bytes of a blob
    static Value integer(std::int64_t v) { Value x; x.type = Int; x.i = v; return x; }
    static Value real(double v) { Value x; x.type = Real; x.d = v; return x; }
    static Value text(std::string v) { Value x; x.type = Text; x.s = std::move(v); return x; }
    static Value blob(std::string v) { Value x; x.type = Blob; x.s = std::move(v); return x; }
    static Value textOrNull(const std::string& v) { return v.empty() ? Value{} : text(v); }
};
using Row = std::vector<Value>;

// One connection, used by one thread at a time. Placeholders are $1, $2, ...
class Connection {
public:
    virtual ~Connection() = default;
    virtual std::vector<Row> exec(const std::string& query, const std::vector<Value>& params) = 0;
    virtual void script(const std::string& text) = 0;  // several statements, no parameters
    virtual void begin() = 0;                           // a write transaction
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
};

// Connections kept for reuse; one is opened when none is free.
class ConnectionPool {
public:
    explicit ConnectionPool(std::function<std::unique_ptr<Connection>()> open) : open_(std::move(open)) {}
    struct Lease {
        ConnectionPool* pool;
        std::unique_ptr<Connection> conn;
        Lease(ConnectionPool* p, std::unique_ptr<Connection> c) : pool(p), conn(std::move(c)) {}
        Lease(Lease&&) = default;
        ~Lease() { if (conn) pool->release(std::move(conn)); }
        Connection* operator->() { return conn.get(); }
        // A connection that failed mid-way is not given to anyone else.
        void discard() { conn.reset(); }
    };
    Lease acquire();

private:
    void release(std::unique_ptr<Connection> conn);
    std::function<std::unique_ptr<Connection>()> open_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

struct Migration {
    int version;
    const char* text;
};
extern const std::vector<Migration> kSqliteMigrations;
extern const std::vector<Migration> kPostgresMigrations;

// The store over a pool of readers and a writer. SQLite gives it one writer
// behind a lock; PostgreSQL writes through any connection.
class SqlStore : public Store {
public:
    SqlStore(const char* kind, std::function<std::unique_ptr<Connection>()> openReader,
             std::function<std::unique_ptr<Connection>()> openWriter, bool oneWriter);
    // Applies what the database lacks; `lock` runs first inside the migration's
    // transaction (PostgreSQL: an advisory lock, so servers starting together
    // migrate once).
    void migrate(const std::vector<Migration>& migrations, const char* lock);

    InsertResult insert(const NewRun& run) override;
    std::vector<Entry> board(const BoardKey& key, int limit, int offset) override;
    std::optional<std::int64_t> rank(const BoardKey& key, std::int64_t id) override;
    std::optional<std::vector<Entry>> around(const BoardKey& key, std::int64_t id, int each) override;
    std::optional<Entry> run(std::int64_t id) override;
    std::optional<std::vector<std::uint8_t>> runFile(std::int64_t id) override;
    const char* kind() const override { return kind_; }

private:
    const char* kind_;
    ConnectionPool readers_, writers_;
    bool oneWriter_;
    std::mutex writeMutex_;
};

}  // namespace board::sql
