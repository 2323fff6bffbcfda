// PostgreSQL through libpq: parameters and results in binary, so numbers
// travel exactly; a connection per thread from the pool; no state of the
// server's own, so many servers can share one database.
#include "sql_store.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <cstring>

namespace board {
namespace {

using sql::Row;
using sql::Value;

// Type ids of the columns the board reads (pg_type.oid).
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt4 = 23, kText = 25, kFloat8 = 701,
              kInt2 = 21, kVarchar = 1043;

// Reads n bytes, at most 8, most significant first: 01 02 gives 258. The cast to an unsigned byte
// keeps a char of 0x80 or more from being sign-extended over the bits already read.
std::uint64_t bigEndian(const char* p, int n) {
    std::uint64_t v = 0;
    for (int k = 0; k < n; ++k) v = (v << 8) | std::uint8_t(p[k]);
    return v;
}

// Owns one libpq connection. A failed statement throws StoreError, and a lost connection is reset
// in place, so the object can go back to the pool and be used again.
class PostgresConnection : public sql::Connection {
public:
    explicit PostgresConnection(const std::string& conninfo) {
        conn_ = PQconnectdb(conninfo.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it.
            // PQfinish is needed even after a failed connect, and the destructor does not run when
            // a constructor throws.
            std::string why = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw StoreError("cannot connect to PostgreSQL: " + why);
        }
        // Quiets notices such as the one CREATE TABLE IF NOT EXISTS gives for a table that is
        // there.
        script("SET client_min_messages = warning");
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    std::vector<Row> exec(const std::string& query, const std::vector<Value>& params) override {
        // Sized once and not grown later, because values keeps pointers into these strings until
        // the query has been sent.
        std::vector<std::string> storage(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size(), 1);
        std::vector<Oid> types(params.size());
        for (std::size_t k = 0; k < params.size(); ++k) {
            const Value& v = params[k];
            std::string& s = storage[k];
            switch (v.type) {
            // Type 0 lets the server infer the type, and a null pointer means SQL NULL. The
            // continue goes on with the outer loop, past the lines that would set a pointer.
            case Value::Null: types[k] = 0; values[k] = nullptr; continue;
            case Value::Int: {
                types[k] = kInt8;
                std::uint64_t u = std::uint64_t(v.i);
                // Binary integers travel most significant byte first: 258 is sent as six zero
                // bytes, then 01 02.
                for (int b = 7; b >= 0; --b) s.push_back(char((u >> (8 * b)) & 0xff));
                break;
            }
            case Value::Real: {
                types[k] = kFloat8;
                std::uint64_t u;
                // The bits of the double are sent as they are, with no rounding through decimal
                // text.
                std::memcpy(&u, &v.d, 8);
                for (int b = 7; b >= 0; --b) s.push_back(char((u >> (8 * b)) & 0xff));
                break;
            }
            case Value::Text: types[k] = kText; s = v.s; break;
            case Value::Blob: types[k] = kBytea; s = v.s; break;
            }
            // An empty string still has a non-null pointer, so it arrives as an empty value and
            // not as NULL.
            values[k] = s.data();
            lengths[k] = int(s.size());
        }
        PGresult* res = PQexecParams(conn_, query.c_str(), int(params.size()), types.data(),
                                     values.data(), lengths.data(), formats.data(), 1);
        // Clears the result on each way out, including the throw in fail, which has copied the
        // message by then.
        Result guard{res};
        ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) fail(res);
        std::vector<Row> rows(std::size_t(PQntuples(res)));
        int columns = PQnfields(res);
        for (int r = 0; r < int(rows.size()); ++r) {
            rows[r].resize(std::size_t(columns));
            for (int c = 0; c < columns; ++c) {
                // The cell keeps its default type, Null.
                if (PQgetisnull(res, r, c)) continue;
                const char* p = PQgetvalue(res, r, c);
                int n = PQgetlength(res, r, c);
                switch (PQftype(res, c)) {
                case kInt8: rows[r][c] = Value::integer(std::int64_t(bigEndian(p, 8))); break;
                // Narrowed to 32 bits first to bring the sign back: ff ff ff ff becomes -1, not
                // 4294967295.
                case kInt4: rows[r][c] = Value::integer(std::int32_t(bigEndian(p, 4))); break;
                case kInt2: rows[r][c] = Value::integer(std::int16_t(bigEndian(p, 2))); break;
                case kBool: rows[r][c] = Value::integer(p[0] ? 1 : 0); break;
                case kFloat8: {
                    std::uint64_t u = bigEndian(p, 8);
                    double d;
                    std::memcpy(&d, &u, 8);
                    rows[r][c] = Value::real(d);
                    break;
                }
                case kText:
                case kVarchar: rows[r][c] = Value::text(std::string(p, std::size_t(n))); break;
                case kBytea: rows[r][c] = Value::blob(std::string(p, std::size_t(n))); break;
                // Another type comes back as raw bytes with i and d at 0, so a query whose number
                // is read must yield one of the types above.
                default: rows[r][c] = Value::blob(std::string(p, std::size_t(n))); break;
                }
            }
        }
        return rows;
    }

    void script(const std::string& text) override {
        // PQexec accepts several statements in one string, which the migrations' scripts may need,
        // and stops at the first that fails.
        Result guard{PQexec(conn_, text.c_str())};
        ExecStatusType status = PQresultStatus(guard.res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) fail(guard.res);
    }
    void begin() override { script("BEGIN"); }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override {
        // Does nothing when no transaction is open, so a second call is harmless. PQclear accepts
        // the null result that a lost connection can give.
        if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PQclear(PQexec(conn_, "ROLLBACK"));
        // A connection lost mid-way is opened again for the next caller.
        if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
    }

private:
    struct Result {
        PGresult* res;
        ~Result() { PQclear(res); }
    };
    [[noreturn]] void fail(PGresult* res) {
        // Copied before the reset below, which replaces the connection's own message. The result
        // is null when libpq could not produce one.
        std::string why = res ? PQresultErrorMessage(res) : PQerrorMessage(conn_);
        if (PQstatus(conn_) != CONNECTION_OK) PQreset(conn_);
        throw StoreError("postgresql: " + why);
    }

    PGconn* conn_ = nullptr;
};

}  // namespace

// Readers and writers open alike, and inserts take no mutex; the conflict clause on the hash
// settles two servers sending the same file. The advisory lock belongs to the migration's
// transaction and goes with its commit or rollback, so nothing has to unlock it.
std::unique_ptr<Store> openPostgresStore(const std::string& conninfo) {
    auto open = [conninfo] { return std::make_unique<PostgresConnection>(conninfo); };
    auto store = std::make_unique<sql::SqlStore>("postgresql", open, open, false);
    // Servers starting together wait for each other instead of migrating twice.
    store->migrate(sql::kPostgresMigrations, "SELECT pg_advisory_xact_lock(4242001)");
    return store;
}

}  // namespace board
