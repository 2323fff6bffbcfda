// A real board server on a free port of 127.0.0.1, over a fresh database of
// the kind the test is given, its log lines kept for the test to read.
#pragma once

#include "board_server.h"
#include "http_client.h"
#include "test_databases.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace board_test {

class BoardHarness {
public:
    BoardHarness(const std::string& kind, board::VerifyFn verify, board::ServerOptions options = {})
        : db_(kind), store_(board::openStore(db_.where())) {
        options.host = "127.0.0.1";
        options.port = 0;
        options.log = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        };
        server_ = std::make_unique<board::BoardServer>(*store_, std::move(verify), options);
        server_->start();
    }
    ~BoardHarness() { server_->shutDown(std::chrono::seconds(10)); }

    int port() const { return server_->port(); }
    board::Store& store() { return *store_; }
    board::BoardServer& server() { return *server_; }
    const std::string& where() const { return db_.where(); }
    // The log once it has `lines` lines (a request's line is written just
    // after its answer has gone), or as it is after two seconds.
    std::vector<std::string> log(std::size_t lines) {
        for (int k = 0; k < 200; ++k) {
            {
                std::lock_guard lock(mutex_);
                if (lines_.size() >= lines) return lines_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(mutex_);
        return lines_;
    }
    Reply get(const std::string& target) { return request(port(), "GET", target); }
    Reply post(const std::string& target, const std::string& body, const std::string& headers = "") {
        return request(port(), "POST", target, body, headers);
    }

private:
    TestDatabase db_;
    std::unique_ptr<board::Store> store_;
    std::unique_ptr<board::BoardServer> server_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace board_test
