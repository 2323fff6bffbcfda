#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game_harness.h"
#include "process_limits.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows has no process limits, and its read-only attribute binds a file,
// not a folder: of the failed writes only the read-only save can be arranged.
constexpr int kArrangeableWriteFailures = 1;
// What the C library says of a folder opened as a file.
constexpr const char* kFolderReadError = "Permission denied";
#elif defined(__EMSCRIPTEN__)
// Under node the process limits are not enforced, and permission bits do not
// stop root: as root nothing can be arranged.
constexpr int kArrangeableWriteFailures = 0;
constexpr const char* kFolderReadError = "Is a directory";
#else
// Root can bypass the permission cases, never the two limits.
constexpr int kArrangeableWriteFailures = 2;
constexpr const char* kFolderReadError = "Is a directory";
#endif

// Whether opening `path` with `mode` is really refused. Under Emscripten it
// is asked by opening: its access() reads the permission bits alone, while
// the open itself goes to the system, which lets root through. Elsewhere
// access() is the system's own answer (on Windows it also reads the
// read-only attribute, which the game's writer honours and Wine's open as
// root does not).
bool openRefused(const char* path, const char* mode) {
#ifdef __EMSCRIPTEN__
    std::FILE* f = std::fopen(path, mode);
    if (f == nullptr) return true;
    std::fclose(f);
    return false;
#else
    const bool writes = std::strchr(mode, 'w') != nullptr || std::strchr(mode, '+') != nullptr ||
                        std::strchr(mode, 'a') != nullptr;
    return ::access(path, writes ? W_OK : R_OK) != 0;
#endif
}

// Whether a new file in `folder` is really refused.
bool creationRefused(const std::string& folder) {
#ifdef __EMSCRIPTEN__
    const std::string probe = folder + "/kestravon-permission-probe";
    if (!openRefused(probe.c_str(), "wb")) {
        std::remove(probe.c_str());
        return false;
    }
    return true;
#else
    return ::access(folder.c_str(), W_OK) != 0;
#endif
}

std::vector<unsigned char> recordBytes() {
    std::vector<unsigned char> out(sizeof SaveRecord);
    std::memcpy(out.data(), &SaveRecord, sizeof SaveRecord);
    return out;
}

// Bytes no two fields share, so a field read from the wrong offset shows.
std::vector<unsigned char> patterned(std::size_t n) {
    std::vector<unsigned char> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(i * 7 + 3);
    return out;
}

std::int32_t playCountIn(const std::vector<unsigned char>& bytes) {
    std::int32_t v = 0;
    std::memcpy(&v, bytes.data() + 168, 4);
    return v;
}

void setPlayCountIn(std::vector<unsigned char>& bytes, std::int32_t v) {
    std::memcpy(bytes.data() + 168, &v, 4);
}

// Temporary files a save write may have left in the working folder.
std::vector<std::string> temporaryFiles() {
    std::vector<std::string> found;
    for (const fs::directory_entry& e : fs::directory_iterator(".")) {
        const std::string name = e.path().filename().string();
        if (name.rfind("SD.kestravon.", 0) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0)
            found.push_back(name);
    }
    return found;
}

}  // namespace

TEST(SaveRecord, FirstRunCountsOneAndWritesAnOtherwiseZeroFile) {
    GameHarness game;
    game.start();
    EXPECT_EQ(SaveRecord.playCount, 1);
    EXPECT_EQ(SaveRecord.totalHighScore, 0.0);
    for (const TextAnchor& a : SaveRecord.textAnchor) EXPECT_EQ(a.x, 0);
    game.frames(5);
    headless::requestClose();
    EXPECT_EQ(game.frame(), FrameResult::Closed);
    game.stop();

    std::vector<unsigned char> expected(240, 0);
    expected[168] = 0x01;
    EXPECT_EQ(fileBytes(kSaveFileName), expected);
    EXPECT_TRUE(temporaryFiles().empty());
}

TEST(SaveRecord, FileOfAnyLengthOrContentIsTakenAsItStands) {
    std::vector<unsigned char> damaged(240, 0xFF);   // NaN scores, play count -1
    damaged[5] = 0x00;
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
    } cases[] = {
        {"empty", {}},
        {"100 bytes", patterned(100)},
        {"240 bytes", patterned(240)},
        {"300 bytes", patterned(300)},
        {"damaged", damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness game;
        writeBytes(kSaveFileName, c.file);

        // The file's bytes fill the start of the record, the rest stays zero.
        std::vector<unsigned char> expected(240, 0);
        std::copy_n(c.file.begin(), std::min<std::size_t>(c.file.size(), 240), expected.begin());
        setPlayCountIn(expected, static_cast<std::int32_t>(
                                     static_cast<std::uint32_t>(playCountIn(expected)) + 1u));

        game.start();
        EXPECT_EQ(recordBytes(), expected);
        game.frames(2);
        headless::requestClose();
        game.frame();
        game.stop();
        EXPECT_EQ(fileBytes(kSaveFileName), expected);
    }
}

TEST(SaveRecord, HundredByteFileSplitsTheSecondBestDistance) {
    GameHarness game;
    std::vector<unsigned char> file(100, 0);
    const double distance1 = 12345.678;
    unsigned char raw[8];
    std::memcpy(raw, &distance1, 8);
    std::memcpy(file.data() + 96, raw, 4);   // bytes 96..99: first half of entry 1
    const double high = 91500.0;
    std::memcpy(file.data() + 8, &high, 8);
    writeBytes(kSaveFileName, file);
    game.start();
    EXPECT_EQ(SaveRecord.stageHighScore[0], 91500.0);
    double expected = 0.0;
    std::memcpy(&expected, raw, 4);
    EXPECT_EQ(std::memcmp(&SaveRecord.stageBestDistance[1], &expected, 8), 0);
    EXPECT_EQ(SaveRecord.playCount, 1);
}

TEST(SaveRecord, FieldsTheGameNeverTouchesSurviveManyRuns) {
    GameHarness game;
    std::vector<unsigned char> file = patterned(240);
    setPlayCountIn(file, 41);
    writeBytes(kSaveFileName, file);

    for (int run = 0; run < 3; ++run) runProgram(4);

    std::vector<unsigned char> expected = file;
    setPlayCountIn(expected, 44);
    EXPECT_EQ(fileBytes(kSaveFileName), expected);
}

TEST(SaveRecord, PlayCountWrapsInTwosComplement) {
    GameHarness game;
    std::vector<unsigned char> file(240, 0);
    setPlayCountIn(file, 2147483647);
    writeBytes(kSaveFileName, file);
    game.start();
    EXPECT_EQ(SaveRecord.playCount, -2147483647 - 1);
    game.stop();
    const std::vector<unsigned char> bytes = fileBytes(kSaveFileName);
    ASSERT_EQ(bytes.size(), 240u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 168, bytes.begin() + 172),
              (std::vector<unsigned char>{0x00, 0x00, 0x00, 0x80}));

    SaveRecord.playCount = -1;
    raisePlayCount();
    EXPECT_EQ(SaveRecord.playCount, 0);
}

// Every way the write can fail leaves the save that was there whole, and no
// temporary file behind.
TEST(SaveRecord, FailedWriteLeavesTheOldSaveWhole) {
    struct Case {
        const char* name;
        std::function<bool()> arrange;   // false: cannot be arranged here, skip the case
        std::function<void()> undo;
    } cases[] = {
        {"no file can be opened (descriptor limit)",
         [] { return limitOpenFiles(3); }, liftOpenFilesLimit},
        {"disk full part way through (file size limit)",
         [] { return limitFileSize(100); }, liftFileSizeLimit},
        {"read-only folder",
         [] {
             ::chmod(".", 0555);
             // Permission bits do not stop root.
             return creationRefused(".");
         },
         [] { ::chmod(".", 0755); }},
        {"read-only save file",
         [] {
             ::chmod(kSaveFileName, 0444);
             return openRefused(kSaveFileName, "r+b");
         },
         [] { ::chmod(kSaveFileName, 0644); }},
    };
    int arranged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness game;
        std::vector<unsigned char> old = patterned(240);
        setPlayCountIn(old, 7);
        writeBytes(kSaveFileName, old);
        game.start();
        EXPECT_EQ(SaveRecord.playCount, 8);
        SaveRecord.stageHighScore[0] = 123456.0;   // a record of this run, to be lost
        if (!c.arrange()) {
            c.undo();
            continue;
        }
        ++arranged;
        const bool written = writeSaveRecord(kSaveFileName);
        c.undo();
        EXPECT_FALSE(written);
        EXPECT_EQ(fileBytes(kSaveFileName), old);
        EXPECT_TRUE(temporaryFiles().empty());
    }
    EXPECT_GE(arranged, kArrangeableWriteFailures);
    if (arranged == 0) GTEST_SKIP() << "no failed write can be arranged here";
}

TEST(SaveRecord, FailedRenameRemovesTheTemporaryFile) {
    GameHarness game;
    // A folder where the save should be: the new record cannot replace it.
    fs::create_directories("SD.kestravon/inside");
    EXPECT_FALSE(writeSaveRecord(kSaveFileName));
    EXPECT_TRUE(fs::is_directory("SD.kestravon/inside"));
    EXPECT_TRUE(temporaryFiles().empty());
}

// The kit's write failing at shutdown leaves the old save, tells the player
// once, and still appends the score board.
TEST(SaveRecord, AFailedWriteAtShutdownKeepsTheOldSaveAndSaysSo) {
    headless::Options options;
    options.failFileWrites = true;
    GameHarness game(true, options);
    std::vector<unsigned char> old = patterned(240);
    writeBytes(kSaveFileName, old);
    game.start();
    headless::clearCalls();
    game.stop();
    EXPECT_EQ(headless::callsOf("writeWholeFile").size(), 1u);
    EXPECT_EQ(fileBytes(kSaveFileName), old);
    EXPECT_TRUE(fs::exists(kScoreBoardFileName));
    const auto told = headless::callsOf("tellPlayer");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]->text.rfind("kestravon: cannot write the save file SD.kestravon", 0), 0u)
        << told[0]->text;
    EXPECT_NE(told[0]->text.find("kept"), std::string::npos) << told[0]->text;
}

// A save that is there but cannot be read is not a first run: the run plays
// from a zero record, says so once, appends its score board entry, and
// leaves the save exactly as it was.
TEST(SaveRecord, AnUnreadableSaveIsNeverWrittenOver) {
    auto writeRecordOfAnEarlierRun = [] {
        std::vector<unsigned char> save(240, 0);
        const double high = 12345.0;
        std::memcpy(save.data() + 8, &high, 8);
        setPlayCountIn(save, 7);
        writeBytes(kSaveFileName, save);
    };
#ifdef _WIN32
    // Another program (a virus scanner, a sync client) holding the save open
    // and sharing it with nobody, for the whole run.
    static HANDLE heldSave = INVALID_HANDLE_VALUE;
#endif
    struct Case {
        const char* name;
        std::function<bool()> arrange;   // false: cannot be arranged here, skip the case
        const char* reason;
    } cases[] = {
        {"a folder where the save belongs",
         [] { return fs::create_directory(kSaveFileName); }, kFolderReadError},
        {"no read permission",
         [&] {
             writeRecordOfAnEarlierRun();
             ::chmod(kSaveFileName, 0200);
             // Permission bits do not stop root.
             return openRefused(kSaveFileName, "rb");
         },
         "Permission denied"},
#ifdef _WIN32
        {"held open without sharing by another program",
         [&] {
             writeRecordOfAnEarlierRun();
             heldSave = CreateFileA(kSaveFileName, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
             return heldSave != INVALID_HANDLE_VALUE;
         },
         "Permission denied"},
#endif
    };
    int arranged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameHarness game;
        if (!c.arrange()) continue;
        ++arranged;
        const fs::file_status before = fs::status(kSaveFileName);
        const std::uintmax_t sizeBefore =
            fs::is_regular_file(before) ? fs::file_size(kSaveFileName) : 0;
        const auto timeBefore = fs::last_write_time(kSaveFileName);

        game.start();
        std::vector<unsigned char> firstRun(240, 0);
        setPlayCountIn(firstRun, 1);
        EXPECT_EQ(recordBytes(), firstRun);
        const auto told = headless::callsOf("tellPlayer");
        ASSERT_EQ(told.size(), 1u);
        const std::string said = "cannot read the save file SD.kestravon (" + std::string(c.reason) + ")";
        EXPECT_NE(told[0]->text.find(said), std::string::npos) << told[0]->text;
        SaveRecord.stageHighScore[0] = 500.0;   // a record of this run, never stored
        game.frames(3);
        headless::requestClose();
        game.frame();
        game.stop();

        EXPECT_EQ(headless::callsOf("tellPlayer").size(), 1u) << "said once";
        EXPECT_TRUE(headless::callsOf("writeWholeFile").empty());
        EXPECT_EQ(fs::status(kSaveFileName).type(), before.type());
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(fs::file_size(kSaveFileName), sizeBefore);
        }
        EXPECT_EQ(fs::last_write_time(kSaveFileName), timeBefore);
#ifdef _WIN32
        if (heldSave != INVALID_HANDLE_VALUE) {
            CloseHandle(heldSave);
            heldSave = INVALID_HANDLE_VALUE;
        }
#endif
        EXPECT_TRUE(temporaryFiles().empty());
        const std::vector<unsigned char> board = fileBytes(kScoreBoardFileName);
        EXPECT_NE(std::string(board.begin(), board.end()).find("-----1\x89\xF1"), std::string::npos)
            << "the score board entry is still appended";
        ::chmod(kSaveFileName, 0600);
        if (fs::is_regular_file(kSaveFileName)) {
            const std::vector<unsigned char> bytes = fileBytes(kSaveFileName);
            ASSERT_EQ(bytes.size(), 240u);
            EXPECT_EQ(playCountIn(bytes), 7);
        }
    }
    EXPECT_GE(arranged, 1);
}

TEST(SaveRecord, MissingFolderWritesNothing) {
    GameHarness game;
    SaveRecord.playCount = 5;
    EXPECT_FALSE(writeSaveRecord("no-such-folder/SD.kestravon"));
    EXPECT_FALSE(fs::exists("no-such-folder"));
    EXPECT_EQ(readSaveRecord("no-such-folder/SD.kestravon"), SaveRead::NoFile);
    EXPECT_EQ(SaveRecord.playCount, 5);
}

// A program killed between writing the temporary file and renaming it leaves
// a stray temporary beside the intact old save; the next run reads the old
// save, and its own write never takes the stray (nor another writer's file)
// for its own.
TEST(SaveRecord, WriteInterruptedBeforeTheRenameKeepsTheOldSave) {
    GameHarness game;
    std::vector<unsigned char> old(240, 0);
    setPlayCountIn(old, 20);
    const double total = 250000.0;
    std::memcpy(old.data(), &total, 8);
    writeBytes(kSaveFileName, old);
    const std::vector<unsigned char> stray(37, 0xAB);   // cut short
    const std::string ownName = "SD.kestravon." + std::to_string(::getpid()) + "-0.tmp";
    for (const std::string& name : {std::string("SD.kestravon.tmp"), ownName})
        writeBytes(name.c_str(), stray);

    runProgram(2, [](GameSession&) {
        EXPECT_EQ(SaveRecord.playCount, 21);
        EXPECT_EQ(SaveRecord.totalHighScore, 250000.0);
    });

    std::vector<unsigned char> expected = old;
    setPlayCountIn(expected, 21);
    EXPECT_EQ(fileBytes(kSaveFileName), expected);
    for (const std::string& name : {std::string("SD.kestravon.tmp"), ownName})
        EXPECT_EQ(fileBytes(name.c_str()), stray) << name;
}
