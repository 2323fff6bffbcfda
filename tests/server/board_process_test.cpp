// The kestravon-board program itself: a run answered 201 survives kill -9 at
// once, and SIGTERM lets the requests in hand finish before it stops.
#include "golden_runs.h"
#include "http_client.h"
#include "store.h"
#include "test_databases.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

// Handed to posix_spawn so that the board inherits the test's environment.
extern char** environ;

namespace {

using board_test::asString;
using board_test::Connection;
using board_test::goldenRun;

// The program on a free port; its first line says where it listens.
class BoardProcess {
public:
    // Starts the board with its standard output on a pipe and returns only once the first line has
    // been read, so port() is valid from then on. Port 0 lets the system pick a free one.
    explicit BoardProcess(const std::string& db) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {KESTRAVON_BOARD, "--db", db, "--listen", "127.0.0.1:0"};
        // These pointers lead into the strings of args, which must stay unchanged until the spawn.
        // The list has to end with a null.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, KESTRAVON_BOARD, &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start the board");
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the write end, or rest() would never see the end of
        // the output.
        close(out[1]);
        out_ = fdopen(out[0], "r");
        char line[512];
        if (!fgets(line, sizeof line, out_)) throw std::runtime_error("the board said nothing");
        std::string s = line;
        auto at = s.find("http://127.0.0.1:");
        if (at == std::string::npos) throw std::runtime_error("unexpected: " + s);
        port_ = std::stoi(s.substr(at + 17));
    }
    // Kills and reaps a board still running, so a test that fails halfway leaves no process
    // behind.
    ~BoardProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_) fclose(out_);
    }
    int port() const { return port_; }
    void signal(int s) { kill(pid_, s); }
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Marks the process as reaped, so the destructor leaves it alone. signal() must not be
        // called after this: kill with -1 addresses every process the user may signal.
        pid_ = -1;
        return status;
    }
    // Reads until the pipe closes, so call it once the board has ended or is about to; before that
    // it blocks.
    std::string rest() {
        std::string all;
        char buf[512];
        while (fgets(buf, sizeof buf, out_)) all += buf;
        return all;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    FILE* out_ = nullptr;
};

class BoardProcessTest : public testing::TestWithParam<std::string> {
protected:
    // Outlives the BoardProcess made inside a test, so the data can be opened again after the
    // board is gone.
    board_test::TestDatabase db{GetParam()};
};

TEST_P(BoardProcessTest, AnAcceptedRunSurvivesKillNine) {
    auto run = goldenRun("four_stage_clear.krun");
    {
        BoardProcess board(db.where());
        auto reply = board_test::request(board.port(), "POST", "/api/runs?name=Kept", asString(run));
        ASSERT_EQ(reply.status, 201) << reply.body;
        // SIGKILL can't be caught, so nothing can be saved from here on: what the store holds
        // below was written before the 201 went out.
        board.signal(SIGKILL);
        board.wait();
    }
    auto store = board::openStore(db.where());
    // The database is fresh, so the only run has id 1.
    auto kept = store->run(1);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->name, "Kept");
    EXPECT_EQ(kept->total, 900000);
    EXPECT_EQ(store->runFile(1), run);
}

TEST_P(BoardProcessTest, SigtermFinishesTheRequestsInHand) {
    auto run = asString(goldenRun("four_stage_clear.krun"));
    BoardProcess board(db.where());
    // A submission half sent when the signal comes.
    Connection c(board.port());
    // The length announces the whole run but only its first 100 bytes follow, which leaves the
    // board waiting for the rest.
    c.send("POST /api/runs?name=Late HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
           "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(run.size()) +
           "\r\n\r\n" + run.substr(0, 100));
    // The board has begun the request before it is told to stop.
    for (int k = 0; k < 50; ++k) usleep(10000);
    board.signal(SIGTERM);
    // Gives the board time to act on the signal, so the remaining bytes arrive while it is already
    // stopping.
    usleep(200000);
    c.send(run.substr(100));
    auto reply = c.read();
    EXPECT_EQ(reply.status, 201) << reply.body;
    int status = board.wait();
    // True only if the program ended by itself; death by the signal would fail here.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string log = board.rest();
    EXPECT_NE(log.find("POST /api/runs 201"), std::string::npos) << log;
    // It no longer listens.
    EXPECT_THROW(Connection again(board.port()), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Databases, BoardProcessTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
