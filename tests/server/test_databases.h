// A fresh, empty database for one test: a SQLite file in a temporary folder,
// or a database of its own on the test run's PostgreSQL cluster (pg_cluster,
// started by CTest before the tests that need it).
#pragma once

#include <libpq-fe.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace board_test {

// The first line of the state file is the cluster's URL. A missing file leaves the string empty
// and ends in the same error.
inline std::string clusterAddress() {
    std::ifstream in(KESTRAVON_PG_STATE);
    std::string url;
    std::getline(in, url);
    if (url.empty()) throw std::runtime_error("no PostgreSQL cluster: " KESTRAVON_PG_STATE);
    return url;
}

inline void adminCommand(const std::string& command) {
    PGconn* c = PQconnectdb(clusterAddress().c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        // Copied first, because libpq frees the message with the connection.
        std::string why = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("cluster: " + why);
    }
    PGresult* r = PQexec(c, command.c_str());
    // Holds for commands that return no rows; a SELECT would be reported as a failure.
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string why = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error(command + ": " + why);
}

class TestDatabase {
public:
    explicit TestDatabase(const std::string& kind) : kind_(kind) {
        // Process id and counter together keep names apart across processes and threads.
        static std::atomic<int> counter{0};
        std::string tag = std::to_string(getpid()) + "_" + std::to_string(counter++);
        if (kind == "postgresql") {
            name_ = "board_test_" + tag;
            adminCommand("CREATE DATABASE " + name_);
            std::string url = clusterAddress();
            // "/postgres?" is 10 characters long; only the database name changes, and the
            // parameters after "?" stay.
            where_ = url.replace(url.find("/postgres?"), 10, "/" + name_ + "?");
        } else {
            folder_ = std::filesystem::temp_directory_path() / ("kestravon-board-" + tag);
            // An earlier process with the same id may have left a folder behind.
            std::filesystem::remove_all(folder_);
            std::filesystem::create_directories(folder_);
            where_ = (folder_ / "board.sqlite").string();
        }
    }
    ~TestDatabase() {
        try {
            // FORCE ends connections that are still open, which would otherwise block the drop.
            // Errors stop here, since a destructor must not throw.
            if (!name_.empty()) adminCommand("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
            if (!folder_.empty()) std::filesystem::remove_all(folder_);
        } catch (...) {
        }
    }
    const std::string& where() const { return where_; }
    const std::string& kind() const { return kind_; }

private:
    // Only one of name_ and folder_ is set, which tells the destructor what to remove.
    std::string kind_, where_, name_;
    std::filesystem::path folder_;
};

}  // namespace board_test
