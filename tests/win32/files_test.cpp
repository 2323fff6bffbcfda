// The player's files through the Windows file API: whole replacement with
// nothing left beside it, exclusive creation, the folder lock.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/records/files.h"
#include "win32_fixture.h"

namespace {

class FilesTest : public ::testing::Test {
public:
    void SetUp() override {
        char folder[MAX_PATH];
        std::snprintf(folder, sizeof folder, "%skestravon-files-%lu", ::testing::TempDir().c_str(),
                      GetCurrentProcessId());
        folder_ = folder;
        CreateDirectoryA(folder_.c_str(), nullptr);
    }
    void TearDown() override {
        files::releaseLocks();
        for (const std::string& name : list()) {
            const std::string path = folder_ + "\\" + name;
            SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(path.c_str());
        }
        RemoveDirectoryA(folder_.c_str());
    }

    std::string path(const char* name) const { return folder_ + "\\" + name; }

    std::vector<std::string> list() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA((folder_ + "\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..") names.push_back(name);
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return names;
    }

    static std::string read(const std::string& file) {
        std::string bytes;
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (f == nullptr) return "<missing>";
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
        std::fclose(f);
        return bytes;
    }

private:
    std::string folder_;
};

TEST_F(FilesTest, ReplaceWholeSwapsTheFileAndLeavesNothingBeside) {
    const std::string save = path("SD.kestravon");
    ASSERT_TRUE(files::replaceWhole(save.c_str(), "first", 5));
    EXPECT_EQ(read(save), "first");
    // An existing file is replaced, where rename would refuse.
    const std::string record(240, '\x7f');
    ASSERT_TRUE(files::replaceWhole(save.c_str(), record.data(), record.size()));
    EXPECT_EQ(read(save), record);
    EXPECT_EQ(list(), std::vector<std::string>{"SD.kestravon"});

    // A leftover temporary file of an earlier process with this id is passed by.
    const std::string leftover =
        save + "." + std::to_string(GetCurrentProcessId()) + "-0.tmp";
    std::FILE* f = std::fopen(leftover.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_TRUE(files::replaceWhole(save.c_str(), "third", 5));
    EXPECT_EQ(read(save), "third");
    EXPECT_EQ(read(leftover), "");
    DeleteFileA(leftover.c_str());

    // A save its owner made read-only is left as it was.
    ASSERT_TRUE(SetFileAttributesA(save.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(files::replaceWhole(save.c_str(), "fourth", 6));
    EXPECT_EQ(read(save), "third");
    EXPECT_EQ(list(), std::vector<std::string>{"SD.kestravon"});

    // A folder that does not exist: nothing to write to, nothing written.
    EXPECT_FALSE(files::replaceWhole(path("no folder\\SD.kestravon").c_str(), "x", 1));
}

TEST_F(FilesTest, CreateNewNeverTakesAnExistingName) {
    const std::string picture = path("KestravonSystemImage1.bmp");
    files::Created outcome = files::Created::Failed;
    std::FILE* file = files::createNew(picture.c_str(), &outcome);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(outcome, files::Created::New);
    std::fputs("picture", file);
    std::fclose(file);

    EXPECT_EQ(files::createNew(picture.c_str(), &outcome), nullptr);
    EXPECT_EQ(outcome, files::Created::NameTaken);
    EXPECT_EQ(read(picture), "picture");

    EXPECT_EQ(files::createNew(path("no folder\\x.bmp").c_str(), &outcome), nullptr);
    EXPECT_EQ(outcome, files::Created::Failed);
}

TEST_F(FilesTest, FolderLockIsHeldUntilReleased) {
    const std::string lock = path("SD.kestravon.lock");
    ASSERT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Held);
    // Any other handle, this process's or another copy's, finds it taken.
    EXPECT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Busy);
    HANDLE other = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED whole{};
    EXPECT_FALSE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole));
    files::releaseLocks();
    EXPECT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole));
    EXPECT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Busy);
    UnlockFileEx(other, 0, 1, 0, &whole);
    CloseHandle(other);
    EXPECT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Held);

    EXPECT_EQ(files::lockExclusive(path("no folder\\lock").c_str()), files::Lock::Unavailable);
}

// A write that fails says why in errno, for the player's message, and leaves
// the old file whole.
TEST_F(FilesTest, FailedReplaceSaysWhyAndKeepsTheOldBytes) {
    const std::string save = path("SD.kestravon");
    ASSERT_TRUE(files::replaceWhole(save.c_str(), "old", 3));
    ASSERT_TRUE(SetFileAttributesA(save.c_str(), FILE_ATTRIBUTE_READONLY));
    errno = 0;
    EXPECT_FALSE(files::replaceWhole(save.c_str(), "new", 3));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(read(save), "old");
    errno = 0;
    EXPECT_FALSE(files::replaceWhole(path("no folder\\SD.kestravon").c_str(), "x", 1));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(list(), std::vector<std::string>{"SD.kestravon"}) << "a temporary file was left";
}

// A run that never started takes its lock files with it, but not one that
// was there before it.
TEST_F(FilesTest, ReleasingLeavingNothingRemovesOnlyTheLocksItMade) {
    const std::string made = path("made.lock");
    const std::string found = path("found.lock");
    std::FILE* f = std::fopen(found.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(files::lockExclusive(made.c_str()), files::Lock::Held);
    ASSERT_EQ(files::lockExclusive(found.c_str()), files::Lock::Held);
    files::releaseLocksLeavingNothing();
    EXPECT_EQ(list(), std::vector<std::string>{"found.lock"});
    // Both are free again.
    EXPECT_EQ(files::lockExclusive(found.c_str()), files::Lock::Held);
    EXPECT_EQ(files::lockExclusive(made.c_str()), files::Lock::Held);
}

// Deleting or renaming the lock file while it is held would let the next copy
// lock a new file of that name and run beside the first.
TEST_F(FilesTest, HeldLockFileCannotBeDeletedOrMoved) {
    const std::string lock = path("SD.kestravon.lock");
    const std::string moved = path("moved.lock");
    ASSERT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Held);
    EXPECT_FALSE(DeleteFileA(lock.c_str()));
    EXPECT_FALSE(MoveFileExA(lock.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_NE(GetFileAttributesA(lock.c_str()), INVALID_FILE_ATTRIBUTES) << "the lock file went";
    // The next copy is still refused.
    EXPECT_EQ(files::lockExclusive(lock.c_str()), files::Lock::Busy);
    files::releaseLocks();
    EXPECT_TRUE(DeleteFileA(lock.c_str())) << "a released lock file stays in the way";
}

}  // namespace
