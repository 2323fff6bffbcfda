#include "platform/records/files.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each file brought to the disk while a test watches: which file it was, under
// which name and at what length at that moment.
struct Synced {
    ino_t inode;
    std::string name;
    off_t size;
};
bool watchingSyncs = false;
std::vector<Synced> syncs;

void noteSync(int fd) {
    struct stat info {};
    if (!watchingSyncs || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
    char name[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), name, sizeof name - 1);
    syncs.push_back({info.st_ino, n > 0 ? std::string(name, static_cast<std::size_t>(n)) : "", info.st_size});
}

}  // namespace

// The system's own, watched: the test program's definitions take the place of
// libc's for the code it links.
extern "C" int fsync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fsync"));
    noteSync(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fdatasync"));
    noteSync(fd);
    return real(fd);
}

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `child` in a forked process and returns its exit status.
template <typename Child>
int inChild(Child child) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(child());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("files_test_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        files::releaseLocks();
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // Everything in the folder but the named files.
    std::vector<std::string> othersThan(std::initializer_list<const char*> names) const {
        std::vector<std::string> found;
        for (const fs::directory_entry& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            bool listed = false;
            for (const char* n : names) listed = listed || name == n;
            if (!listed) found.push_back(name);
        }
        return found;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(Files, ReplaceWholeWritesExactlyTheBytesAndKeepsThePermissions) {
    const std::string save = path("save");
    ASSERT_TRUE(files::replaceWhole(save.c_str(), "first", 5));
    EXPECT_EQ(readFile(save), "first");
    ::chmod(save.c_str(), 0604);
    ASSERT_TRUE(files::replaceWhole(save.c_str(), "second, longer", 14));
    EXPECT_EQ(readFile(save), "second, longer");
    struct stat info {};
    ASSERT_EQ(::stat(save.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    ASSERT_TRUE(files::replaceWhole(save.c_str(), "", 0));
    EXPECT_EQ(readFile(save), "");
    EXPECT_TRUE(othersThan({"save"}).empty()) << "a temporary file was left";

    EXPECT_FALSE(files::replaceWhole(path("missing/save").c_str(), "x", 1));
    EXPECT_FALSE(files::replaceWhole(nullptr, "x", 1));
    EXPECT_FALSE(files::replaceWhole("", "x", 1));
    EXPECT_FALSE(files::replaceWhole(save.c_str(), nullptr, 1));
    EXPECT_EQ(readFile(save), "");
}

// Two writers replacing one file over and over: a reader only ever sees one
// writer's whole content, never a mix or a part (the temporary files are
// each writer's own).
TEST_F(Files, ConcurrentWritersNeverMixTheirFiles) {
    const std::string save = path("save");
    const std::string a(240, 'a'), b(240, 'b');
    ASSERT_TRUE(files::replaceWhole(save.c_str(), a.data(), a.size()));
    auto writer = [&](const std::string& content) {
        return [&save, content] {
            for (int i = 0; i < 200; ++i)
                if (!files::replaceWhole(save.c_str(), content.data(), content.size())) return 1;
            return 0;
        };
    };
    const pid_t reader = ::fork();
    if (reader == 0) {
        for (int i = 0; i < 2000; ++i) {
            const std::string seen = readFile(save);
            if (seen != a && seen != b) ::_exit(1);
        }
        ::_exit(0);
    }
    const pid_t second = ::fork();
    if (second == 0) ::_exit(writer(b)());
    const int first = writer(a)();
    int status = 0;
    ::waitpid(second, &status, 0);
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reader saw a mixed or partial file";
    EXPECT_TRUE(othersThan({"save"}).empty());
}

TEST_F(Files, CreateNewNeverOpensAnExistingName) {
    files::Created outcome = files::Created::Failed;
    std::FILE* file = files::createNew(path("shot").c_str(), &outcome);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(outcome, files::Created::New);
    std::fputs("mine", file);
    std::fclose(file);

    EXPECT_EQ(files::createNew(path("shot").c_str(), &outcome), nullptr);
    EXPECT_EQ(outcome, files::Created::NameTaken);
    EXPECT_EQ(readFile(path("shot")), "mine");
    fs::create_symlink(path("elsewhere"), path("link"));
    EXPECT_EQ(files::createNew(path("link").c_str(), &outcome), nullptr);
    EXPECT_EQ(outcome, files::Created::NameTaken);
    EXPECT_FALSE(fs::exists(path("elsewhere")));
    EXPECT_EQ(files::createNew(path("missing/shot").c_str(), &outcome), nullptr);
    EXPECT_EQ(outcome, files::Created::Failed);
}

TEST_F(Files, OneLockHolderAtATime) {
    const std::string lock = path("lock");
    auto tryInChild = [&] {
        return inChild([&] { return static_cast<int>(files::lockExclusive(lock.c_str())); });
    };
    ASSERT_EQ(tryInChild(), static_cast<int>(files::Lock::Held)) << "free before anyone takes it";
    ASSERT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Held);
    EXPECT_EQ(tryInChild(), static_cast<int>(files::Lock::Busy));
    files::releaseLocks();
    EXPECT_EQ(tryInChild(), static_cast<int>(files::Lock::Held));

    // Held by a process that dies without letting go: the system frees it.
    const int killed = inChild([&] {
        files::lockExclusive(lock.c_str());
        ::raise(SIGKILL);
        return 0;
    });
    EXPECT_EQ(killed, 100 + SIGKILL);
    EXPECT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Held);

    EXPECT_EQ(files::lockExclusive(path("missing/lock").c_str()), files::Lock::Unavailable);
    EXPECT_EQ(files::lockExclusive(""), files::Lock::Unavailable);
}

// A save kept elsewhere through a symbolic link (a synced folder) is written
// there: the link stays a link, the file it points at gets the new bytes, and
// the temporary file is made beside that file, not beside the link. Chains
// of links and relative targets are followed; a link to a file that does
// not exist yet creates it.
TEST_F(Files, ReplaceWholeWritesThroughSymbolicLinks) {
    fs::create_directories(dir_ / "cloud");
    fs::create_directories(dir_ / "game");
    struct Case {
        const char* what;
        const char* link;
        std::string pointsAt;   // as written in the link
        fs::path target;
    } cases[] = {
        {"absolute", "game/save-a", path("cloud/a"), dir_ / "cloud" / "a"},
        {"relative", "game/save-b", "../cloud/b", dir_ / "cloud" / "b"},
        {"a chain", "game/save-c", "save-a", dir_ / "cloud" / "a"},
        {"to a file not there yet", "game/save-d", "../cloud/d", dir_ / "cloud" / "d"},
    };
    {
        std::ofstream(dir_ / "cloud" / "a") << "old a";
        std::ofstream(dir_ / "cloud" / "b") << "old b";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path link = dir_ / c.link;
        fs::create_symlink(c.pointsAt, link);
        const std::string bytes = std::string("new through ") + c.what;
        ASSERT_TRUE(files::replaceWhole(link.string().c_str(), bytes.data(), bytes.size()));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), c.pointsAt);
        EXPECT_EQ(readFile(c.target.string()), bytes);
    }
    // Nothing but the links beside the links, nothing but the files beside them.
    std::vector<std::string> game, cloud;
    for (const auto& e : fs::directory_iterator(dir_ / "game")) game.push_back(e.path().filename());
    for (const auto& e : fs::directory_iterator(dir_ / "cloud")) cloud.push_back(e.path().filename());
    std::sort(game.begin(), game.end());
    std::sort(cloud.begin(), cloud.end());
    EXPECT_EQ(game, (std::vector<std::string>{"save-a", "save-b", "save-c", "save-d"}));
    EXPECT_EQ(cloud, (std::vector<std::string>{"a", "b", "d"}));
}

// A failed replacement says why in errno and leaves the old bytes.
TEST_F(Files, ReplaceWholeTellsWhyItFailed) {
    const std::string save = path("save");
    ASSERT_TRUE(files::replaceWhole(save.c_str(), "kept", 4));
    errno = 0;
    EXPECT_FALSE(files::replaceWhole(path("missing/save").c_str(), "x", 1));
    EXPECT_EQ(errno, ENOENT);
    fs::create_directory(path("folder"));
    errno = 0;
    EXPECT_FALSE(files::replaceWhole(path("folder").c_str(), "x", 1));
    EXPECT_NE(errno, 0);
    EXPECT_EQ(readFile(save), "kept");
    EXPECT_TRUE(othersThan({"save", "folder"}).empty());
}

// Deleting the lock file under a running copy does not let a second copy in:
// the second one makes a new file of that name, but the folder itself is
// still held.
TEST_F(Files, ALockFileDeletedUnderItsHolderStillLocks) {
    const std::string lock = path("lock");
    auto tryInChild = [&] {
        return inChild([&] { return static_cast<int>(files::lockExclusive(lock.c_str())); });
    };
    ASSERT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Held);
    ASSERT_EQ(::unlink(lock.c_str()), 0);
    EXPECT_EQ(tryInChild(), static_cast<int>(files::Lock::Busy));
    // Replaced by another file of the same name: still held.
    std::ofstream(lock) << "";
    EXPECT_EQ(tryInChild(), static_cast<int>(files::Lock::Busy));
    files::releaseLocks();
    EXPECT_EQ(tryInChild(), static_cast<int>(files::Lock::Held));
    // Two locks of one process in one folder do not stand in each other's way.
    EXPECT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Held);
    EXPECT_EQ(files::lockExclusive(path("another-lock").c_str()), files::Lock::Held);
}

// A run that never started removes the lock file it made, and only that: a
// lock file that was there before stays.
TEST_F(Files, ReleasingLeavingNothingRemovesOnlyTheLockFilesItMade) {
    const std::string made = path("made.lock");
    const std::string found = path("found.lock");
    std::ofstream(found) << "";
    ASSERT_EQ(files::lockExclusive(made.c_str()), files::Lock::Held);
    ASSERT_EQ(files::lockExclusive(found.c_str()), files::Lock::Held);
    files::releaseLocksLeavingNothing();
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::exists(found));
    EXPECT_EQ(files::lockExclusive(made.c_str()), files::Lock::Held) << "the locks were let go";
}

// The new content is on the disk before it takes the save's name: a power cut
// after the rename finds the new save whole, never an empty file under it.
TEST_F(Files, ReplaceWholeSyncsTheNewContentBeforeItTakesTheName) {
    const std::string save = path("save");
    ASSERT_TRUE(files::replaceWhole(save.c_str(), "old", 3));
    syncs.clear();
    watchingSyncs = true;
    const bool replaced = files::replaceWhole(save.c_str(), "the new content", 15);
    watchingSyncs = false;
    ASSERT_TRUE(replaced);
    struct stat info {};
    ASSERT_EQ(::stat(save.c_str(), &info), 0);
    const std::string canonical = fs::canonical(save).string();
    const bool syncedFirst = std::any_of(syncs.begin(), syncs.end(), [&](const Synced& s) {
        return s.inode == info.st_ino && s.name != canonical && s.size == 15;
    });
    EXPECT_TRUE(syncedFirst) << syncs.size() << " files synced, none the new save under its temporary name";
}

// A save made read-only is not replaced, although the folder would let a
// rename put a new file in its place. Permission bits do not bind root: the
// write is tried as an unprivileged user.
TEST_F(Files, ReplaceWholeLeavesAReadOnlySave) {
    const std::string save = path("save");
    ASSERT_TRUE(files::replaceWhole(save.c_str(), "kept", 4));
    ::chmod(dir_.c_str(), 0777);
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(save.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(save.c_str(), 0444), 0);
    const int status = inChild([&] {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) return 2;
        errno = 0;
        if (files::replaceWhole(save.c_str(), "replaced", 8)) return 1;
        return errno == EACCES ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << "1: replaced, 2: no unprivileged user, 3: another errno";
    EXPECT_EQ(readFile(save), "kept");
    struct stat info {};
    ASSERT_EQ(::stat(save.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
    EXPECT_TRUE(othersThan({"save"}).empty()) << "a temporary file was left";
}
