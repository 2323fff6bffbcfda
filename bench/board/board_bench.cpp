// The board's figures: how fast runs are verified, how many submissions a
// second the board takes, the latency of board reads at 1,000 a second while
// 20 submissions a second are verified, and the top 100 and the runs around
// one on a board of a million runs, on SQLite and (given --pg) PostgreSQL.
//   board_bench [--pg postgresql://...] [--rows N] [--seconds S]
// Not a test: it prints figures. It exits non-zero when the work it would
// measure cannot be done (no golden run, runs refused, nothing answered).
#include "board_server.h"
#include "golden_runs.h"
#include "http_client.h"
#include "rules_verifier.h"
#include "store.h"
#include "verifier_pool.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using board_test::asString;

// std::exit ends the process from inside a helper, so callers go straight on after a check;
// [[noreturn]] tells the compiler that a failed check does not come back.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "board_bench: %s\n", why.c_str());
    std::exit(1);
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double p50 = 0, p99 = 0, max = 0;
};
// Takes the samples by value, so sorting leaves the caller's order alone. Both percentiles are
// plain indexes into the sorted copy: 1,000 samples give p50 at index 500 and p99 at index 990.
// With 30 or 50 samples the p99 index (29 or 49) is the last one, so p99 is then the slowest
// sample.
Spread spread(std::vector<double> v) {
    if (v.empty()) fail("no samples");
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)], v.back()};
}

// Times the verifier twice: 30 runs one after another for the latency of a single run, then as
// many threads as the board's pool has by default, for throughput.
void verification(const std::vector<std::uint8_t>& run) {
    auto verify = board::rulesVerifier();
    std::vector<double> times;
    board::Verified v;
    std::string why;
    for (int k = 0; k < 30; ++k) {
        auto t = Clock::now();
        // A return of 0 means the run verified; a refused run would give a time for work cut
        // short, so it ends the bench.
        if (verify(run.data(), run.size(), v, why) != 0) fail("the golden run does not verify: " + why);
        times.push_back(ms(Clock::now() - t));
    }
    Spread s = spread(times);
    std::printf("verify one four-stage run (%u frames), one thread: median %.1f ms, p99 %.1f ms (target 50 ms)\n",
                v.frames, s.p50, s.p99);
    unsigned threads = board::VerifierPool::defaultThreads();
    std::atomic<long> done{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> pool;
    auto start = Clock::now();
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // Each thread has its own result and message because verify writes to both; the
            // verifier and the run's bytes are shared.
            board::Verified out;
            std::string w;
            while (!stop) {
                if (verify(run.data(), run.size(), out, w) == 0) ++done;
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // A thread looks at the flag between runs, so the run it is in still finishes and is counted.
    // The clock is therefore read after the joins, and the divisor covers those last runs too.
    stop = true;
    for (auto& t : pool) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("verify on the board's pool (%u threads of %u cores): %.0f runs/s\n", threads,
                board::availableCores(), double(done) / seconds);
}

// Builds the request text and sends nothing. The name goes into the URL as it is, so it must need
// no escaping.
std::string post(const std::string& name, const std::vector<std::uint8_t>& run) {
    return board_test::requestText("POST", "/api/runs?name=" + name, asString(run));
}

void httpFigures(const std::vector<std::uint8_t>& clear, int seconds) {
    namespace fs = std::filesystem;
    // The process id in the folder name keeps two benches running at once out of each other's
    // database.
    fs::path dir = fs::temp_directory_path() / ("kestravon-board-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto store = board::openStore((dir / "board.sqlite").string());
    board::ServerOptions options;
    // Port 0 lets the system choose a free one, so the real number is asked of the server after
    // start().
    options.port = 0;
    // Set far above what the clients can reach, so the figure is bounded by the work and not by
    // the rate limit.
    options.submissionsPerMinute = 1e9;
    options.log = [](const std::string&) {};
    board::BoardServer server(*store, board::rulesVerifier(), options);
    server.start();
    int port = server.port();
    // Shared by both parts and not reset between them, so no two submissions pass the same number
    // to startedAnotherTime.
    std::atomic<int> next{0};
    int onBoard = 0;  // runs 1 to onBoard are on the board after the first part

    // Submissions as fast as the board takes them: two clients per verifier.
    {
        int clientCount = int(2 * board::VerifierPool::defaultThreads());
        std::atomic<int> accepted{0}, other{0};
        std::atomic<bool> stop{false};
        std::vector<std::thread> clients;
        auto start = Clock::now();
        for (int c = 0; c < clientCount; ++c)
            clients.emplace_back([&] {
                // A closed loop: a client waits for its answer before it sends again, so the
                // number of clients bounds the submissions in flight.
                while (!stop) {
                    auto run = board_test::startedAnotherTime(clear, next++);
                    board_test::Connection conn(port);
                    conn.send(post("bench", run));
                    (conn.read().status == 201 ? accepted : other)++;
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(std::max(2, seconds / 2)));
        stop = true;
        for (auto& t : clients) t.join();
        double s = std::chrono::duration<double>(Clock::now() - start).count();
        // Also guards the reads below, which take a remainder by min(50, onBoard) and would divide
        // by zero on an empty board.
        if (accepted == 0) fail("no submission was accepted");
        onBoard = accepted;
        std::printf("verified submissions over HTTP (SQLite, %d clients): %.0f/s accepted, %d refused\n",
                    clientCount, accepted / s, other.load());
    }

    // Reads at 1,000 a second (open loop: latency from the time each read was
    // due), with 20 submissions a second beside them.
    {
        constexpr int kReaders = 16, kReadRate = 1000, kSubmitRate = 20;
        // One vector per reader, so samples are stored without a lock; they are merged after the
        // joins.
        std::vector<std::vector<double>> latencies(kReaders);
        std::atomic<int> readFailures{0}, accepted{0}, refused{0};
        // Starting 100 ms ahead gives the threads time to exist before the first read is due.
        auto start = Clock::now() + std::chrono::milliseconds(100);
        auto end = start + std::chrono::seconds(seconds);
        std::vector<std::thread> threads;
        for (int r = 0; r < kReaders; ++r)
            threads.emplace_back([&, r] {
                auto conn = std::make_unique<board_test::Connection>(port);
                // 16 readers at 1,000 reads a second make a period of 16 ms each. Reader r begins
                // r ms after the start, so together they owe one read every millisecond.
                auto period = std::chrono::nanoseconds(1'000'000'000LL * kReaders / kReadRate);
                auto due = start + period * r / kReaders;
                // The due time moves on by the period however long a read took. A reader that has
                // fallen behind finds its due time past, does not sleep, and catches up.
                for (int k = 0; due < end; ++k, due += period) {
                    std::this_thread::sleep_until(due);
                    // Odd k reads the top 100, even k the runs around one. With 50 or more on the
                    // board, k = 48 asks for id 49 and k = 50 starts again at id 1.
                    std::string target = k % 2 ? "/api/boards/all?limit=100" : "/api/boards/all?around=" + std::to_string(1 + k % std::min(50, onBoard));
                    if (!conn->send("GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n")) {
                        ++readFailures;
                        // The connection is reused between reads, so after a failure it is
                        // replaced: leftovers of a broken exchange must not be taken for the next
                        // reply. A failed read adds no latency sample.
                        conn = std::make_unique<board_test::Connection>(port);
                        continue;
                    }
                    auto reply = conn->read();
                    if (reply.status != 200) {
                        ++readFailures;
                        conn = std::make_unique<board_test::Connection>(port);
                        continue;
                    }
                    // Counted from the due time, not the send: a read due at 16 ms but held up by
                    // the previous one until 30 ms and answered at 32 ms counts as 16 ms.
                    latencies[r].push_back(ms(Clock::now() - due));
                }
            });
        // Enough senders that submissions keep coming at their rate even when
        // the verifiers cannot keep up (then they wait in the board's queue).
        constexpr int kSenders = 40;
        std::atomic<int> acceptedInTime{0};
        for (int s = 0; s < kSenders; ++s)
            threads.emplace_back([&, s] {
                // 40 senders at 20 submissions a second make a period of 2 s each, staggered by 50
                // ms.
                auto period = std::chrono::nanoseconds(1'000'000'000LL * kSenders / kSubmitRate);
                for (auto due = start + period * s / kSenders; due < end; due += period) {
                    std::this_thread::sleep_until(due);
                    auto run = board_test::startedAnotherTime(clear, next++);
                    board_test::Connection conn(port);
                    conn.send(post("beside", run));
                    // The long wait leaves room for time spent in the board's queue; an outcome
                    // other than 201 counts as refused.
                    bool ok = conn.read(std::chrono::seconds(60)).status == 201;
                    (ok ? accepted : refused)++;
                    // Runs accepted after the reads' end count in the total but not here, which
                    // shows how far the verifiers fell behind.
                    if (ok && Clock::now() <= end) ++acceptedInTime;
                }
            });
        for (auto& t : threads) t.join();
        std::vector<double> all;
        for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
        if (all.empty()) fail("no read was answered");
        Spread s = spread(all);
        std::printf("board reads at %d/s with %d submissions/s (%u cores): %zu reads, p50 %.2f ms, p99 %.2f ms, "
                    "max %.1f ms (target p99 < 20 ms); %d failed; of %d submissions sent, %d verified while the "
                    "reads ran, %d in all, %d refused\n",
                    kReadRate, kSubmitRate, board::availableCores(), all.size(), s.p50, s.p99, s.max,
                    readFailures.load(), accepted.load() + refused.load(), acceptedInTime.load(),
                    accepted.load(), refused.load());
    }

    // The most reads a second, by wrk, when it is installed.
    if (std::system("command -v wrk >/dev/null 2>&1") == 0) {
        std::string cmd = "wrk -t2 -c32 -d" + std::to_string(std::max(2, seconds / 2)) +
                          "s --latency http://127.0.0.1:" + std::to_string(port) + "/api/boards/all?limit=100";
        std::printf("wrk, top 100 of %d runs, as fast as it goes:\n", next.load());
        // wrk writes to the same output from its own process, so the heading must leave our buffer
        // first.
        std::fflush(stdout);
        if (std::system(cmd.c_str()) != 0) fail("wrk failed");
    }
    // The server works on a reference to the store, so it stops before the store is closed, and
    // the files go last.
    server.shutDown(std::chrono::seconds(10));
    store.reset();
    fs::remove_all(dir);
}

// A million rows straight into the table: the queries are what is timed,
// not the verification of a million runs.
const char* const kFillColumns =
    "INSERT INTO runs (content_sha256, name, total, stage1, stage2, stage3, stage4, cleared, rules, seed, "
    "frames, started_at, run_daily, board_day, accepted_at) ";
// The select list for row i, in the order of kFillColumns; i is the name of the SQL column that
// counts. The total is scattered rather than rising with i: row 1 gets 7919, row 200 gets 1583800
// % 1000003 = 583797. The modulus is prime, so totals stay distinct up to 1,000,002 rows.
std::string fillSelect(const char* i) {
    std::string n = i;
    return "SELECT 'fill-' || " + n + ", 'p' || " + n + ", (" + n + " * 7919 % 1000003) * 1.0, (" + n +
           " % 90001) * 1.0, 0, 0, 0, 1, 1, " + n + ", 20000, '2026-01-01T00:00:00', NULL, NULL, " + n;
}

void fillSqlite(const std::string& path, int rows) {
    sqlite3* db;
    sqlite3_open(path.c_str(), &db);
    // The recursive query counts from 1 to rows inside SQLite. Being one statement, the fill is
    // one transaction and not a commit per row.
    std::string q = std::string(kFillColumns) + "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                    std::to_string(rows) + ") " + fillSelect("i") + " FROM n";
    char* err = nullptr;
    if (sqlite3_exec(db, q.c_str(), nullptr, nullptr, &err) != SQLITE_OK) fail(std::string("fill: ") + (err ? err : ""));
    // Gathers the statistics the query planner chooses indexes by.
    sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void fillPostgres(const std::string& url, int rows) {
    PGconn* c = PQconnectdb(url.c_str());
    // The bigint start makes i 64 bits wide: at row 1,000,000 the product with 7919 is
    // 7,919,000,000, which would overflow a 32-bit integer and fail the insert.
    std::string q = std::string(kFillColumns) + fillSelect("i") + " FROM generate_series(1::bigint, " + std::to_string(rows) + ") AS i";
    // VACUUM as autovacuum would soon: counting ranks reads the index alone
    // only once the table's pages are marked all-visible.
    for (const std::string& s : {q, std::string("VACUUM ANALYZE runs")}) {
        // The statements go one at a time because PostgreSQL refuses VACUUM inside a transaction
        // block, which a single string holding both would form.
        PGresult* r = PQexec(c, s.c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) fail(std::string("fill: ") + PQresultErrorMessage(r));
        PQclear(r);
    }
    PQfinish(c);
}

// Runs the same queries on either database; only the fill differs, so the two sets of figures
// compare.
void millionRows(const char* kind, const std::string& where, int rows, void (*fill)(const std::string&, int)) {
    board::openStore(where);  // the schema
    auto filling = Clock::now();
    fill(where, rows);
    std::printf("%s filled with %d runs in %.0f s\n", kind, rows, ms(Clock::now() - filling) / 1000);
    auto opened = board::openStore(where);
    board::Store& store = *opened;
    for (int k = 0; k < 3; ++k) store.board({}, 100, 0);  // warm
    std::vector<double> top, around;
    for (int k = 0; k < 50; ++k) {
        auto t = Clock::now();
        auto entries = store.board({}, 100, 0);
        top.push_back(ms(Clock::now() - t));
        if (entries.size() != 100) fail("the top 100 is not 100 runs");
        // Steps through ids spread over the board: 1, 104730, 209459 and so on, wrapping at rows,
        // so k = 10 gives 47291. It relies on the filled rows having ids 1 to rows.
        std::int64_t id = 1 + (std::int64_t(k) * 104729) % rows;
        t = Clock::now();
        auto near = store.around({}, id, 10);
        around.push_back(ms(Clock::now() - t));
        if (!near || near->size() < 11) fail("no runs around a run");
    }
    Spread a = spread(top), b = spread(around);
    std::printf("%s, %d runs: top 100 median %.2f ms, p99 %.2f ms; around a run median %.1f ms, p99 %.1f ms\n",
                kind, rows, a.p50, a.p99, b.p50, b.p99);
}

}  // namespace

int main(int argc, char** argv) {
    std::string pg;
    int rows = 1000000, seconds = 10;
    // Options come in pairs of name and value; the condition keeps argv[k + 1] in range.
    for (int k = 1; k + 1 < argc; k += 2) {
        std::string a = argv[k];
        if (a == "--pg") pg = argv[k + 1];
        else if (a == "--rows") rows = std::atoi(argv[k + 1]);
        else if (a == "--seconds") seconds = std::atoi(argv[k + 1]);
        else fail("unknown option " + a);
    }
    std::vector<std::uint8_t> clear;
    try {
        clear = board_test::goldenRun("four_stage_clear.krun");
    } catch (const std::exception& e) {
        fail(e.what());
    }
    // Line buffering shows each figure as soon as it is printed, even into a pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    verification(clear);
    httpFigures(clear, seconds);

    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("kestravon-board-rows-" + std::to_string(getpid()));
    fs::create_directories(dir);
    millionRows("SQLite", (dir / "board.sqlite").string(), rows, fillSqlite);
    fs::remove_all(dir);
    if (!pg.empty()) millionRows("PostgreSQL", pg, rows, fillPostgres);
    return 0;
}
