// The choice of working folder on Linux, with a fake install, home and start
// folder in a temporary tree: where the game works, what it creates and seeds,
// where the kit reads DATA from, and a save folder that cannot be made.
#include "platform/backends/linux/os/working_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/assets/asset_folder.h"
#include "platform/assets/data_marker.h"

namespace fs = std::filesystem;

namespace {

using workingfolder::chooseWorkingFolder;
using workingfolder::Surroundings;
using workingfolder::WorkingFolder;

// A file that cannot be opened reads as an empty string, so comparing with a non-empty save also
// catches a missing one.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces an existing file but does not create folders, so the parent must exist. The stream
// closes on return, so the bytes are there for the code under test to read.
void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// getcwd gives an absolute path with links resolved, so expected paths must be in that form too.
// On failure the result is empty, which matches no expected folder.
std::string currentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? buffer : "";
}

// Every path under the root, to see that nothing was made.
std::set<std::string> listTree(const fs::path& root) {
    // The iterator does not follow links to folders by default, so a linked DATA counts as one
    // entry and its target's contents stay out of the list.
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) entries.insert(entry.path());
    return entries;
}

// Gives each test its own temporary tree: an install under prefix/bin and prefix/share/kestravon,
// an empty home, and an empty start folder that becomes the current one. The current folder and
// the asset folder belong to the whole process, so TearDown puts both back. Tests change the tree
// or the Surroundings, call chooseWorkingFolder, then look at its answer, the current folder and
// the files on disk.
class WorkingFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        startedIn_ = currentFolder();
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kestravon-paths-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // If /tmp is itself a link, getcwd would report another spelling of the same folder.
        // Resolving the root first keeps the string comparisons with currentFolder() valid.
        root_ = fs::canonical(pattern);
        prefix_ = root_ / "prefix";
        share_ = prefix_ / "share" / "kestravon";
        fs::create_directories(prefix_ / "bin");
        fs::create_directories(share_ / "DATA");
        // An empty file is enough, since the tests use only its path and do not run it.
        writeFile(prefix_ / "bin" / "kestravon", "");
        writeFile(share_ / "SD.kestravon", firstSave_);
        home_ = root_ / "home";
        fs::create_directories(home_);
        start_ = root_ / "start";
        fs::create_directories(start_);
        ASSERT_EQ(::chdir(start_.c_str()), 0);
    }

    void TearDown() override {
        // Leave the tree before deleting it, or the process would be left in a removed folder and
        // the next test could not record where it started.
        ASSERT_EQ(::chdir(startedIn_.c_str()), 0);
        setAssetFolder("");
        std::error_code ec;
        // The error code form does not throw, so a cleanup problem does not fail a test that has
        // passed.
        fs::remove_all(root_, ec);
    }

    // An empty dataHome stands for XDG_DATA_HOME being unset. The result is a fresh value, so a
    // test can alter it without affecting others.
    Surroundings installed(const std::string& dataHome = "") const {
        return Surroundings{(prefix_ / "bin" / "kestravon").string(), dataHome, home_.string()};
    }

    // A first save that is not all zeros, so a copy can be told from nothing.
    const std::string firstSave_ = std::string(172, '\0') + std::string(64, '\x5a') + std::string(4, '\0');
    // Where the test process stood before SetUp moved it; TearDown returns there.
    std::string startedIn_;
    fs::path root_, prefix_, share_, home_, start_;
};

// The game's DATA carries the build's marker file.
void makeGameData(const fs::path& folder) {
    fs::create_directories(folder);
    writeFile(folder / kDataMarkerName, kDataMarkerText);
}

// Empty strings for folder and assetFolder mean that nothing moves: the game stays in the start
// folder and reads the DATA beside it, even though an install is available too.
TEST_F(WorkingFolderTest, BesideTheGamesDataTheGameWorksWhereItIsStarted) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& data)> make;
    } cases[] = {
        {"DATA with the marker", [](const fs::path& data) { makeGameData(data); }},
        {"a link to such a DATA",
         [this](const fs::path& data) {
             // The real folder lies outside the start folder, so the marker can be found only by
             // following the link.
             makeGameData(root_ / "elsewhere" / "DATA");
             fs::create_directory_symlink(root_ / "elsewhere" / "DATA", data);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // The process may be standing in the folder removed here. Recreating it gives a new folder
        // under the same name, so the chdir below is needed to enter that one.
        fs::remove_all(start_, ec);
        fs::remove_all(root_ / "elsewhere", ec);
        fs::create_directories(start_);
        ASSERT_EQ(::chdir(start_.c_str()), 0);
        c.make(start_ / "DATA");

        const WorkingFolder chosen = chooseWorkingFolder(installed());
        EXPECT_EQ(chosen.folder, "");
        EXPECT_EQ(chosen.assetFolder, "");
        EXPECT_EQ(chosen.problem, "");
        EXPECT_EQ(currentFolder(), start_.string());
        // Finding the game's DATA must not create a save folder in the player's home as a side
        // effect.
        EXPECT_FALSE(fs::exists(home_ / ".local"));
    }
}

// A folder named DATA that is not the game's (a player's own, an empty one
// left behind) does not take the installed game over; nor does a file or a
// dangling link of that name. The game works in the player's data folder
// and reads the install's DATA, and the start folder gains nothing.
TEST_F(WorkingFolderTest, ADataThatIsNotTheGamesIsPassedBy) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& data)> make;
    } cases[] = {
        {"an empty folder", [](const fs::path& data) { fs::create_directory(data); }},
        {"another program's files",
         [](const fs::path& data) {
             fs::create_directory(data);
             writeFile(data / "block.mqo", "Metasequoia Document\r\n");
         }},
        {"a marker with other bytes",
         [](const fs::path& data) {
             fs::create_directory(data);
             writeFile(data / kDataMarkerName, "something else\n");
         }},
        {"a marker of the right length with other bytes",
         [](const fs::path& data) {
             fs::create_directory(data);
             std::string text = kDataMarkerText;
             // The length stays the same, so only comparing the bytes tells this file from the
             // real marker.
             text.front() = 'X';
             writeFile(data / kDataMarkerName, text);
         }},
        {"the marker's text with more after it",
         [](const fs::path& data) {
             fs::create_directory(data);
             // The file begins with the complete marker text, so a check that reads no further
             // than that length would wrongly accept it.
             writeFile(data / kDataMarkerName, std::string(kDataMarkerText) + "more\n");
         }},
        {"a folder where the marker should be",
         [](const fs::path& data) { fs::create_directories(data / kDataMarkerName); }},
        {"a plain file", [](const fs::path& data) { writeFile(data, "not a folder"); }},
        {"a dangling link",
         [this](const fs::path& data) { fs::create_directory_symlink(root_ / "gone", data); }},
        {"a link to a file",
         [this](const fs::path& data) {
             writeFile(root_ / "a-file", "");
             fs::create_symlink(root_ / "a-file", data);
         }},
    };
    const fs::path folder = home_ / ".local" / "share" / "kestravon";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        fs::remove_all(start_, ec);
        // The previous case seeded a save here. Without removing it, the check of the save's bytes
        // below could pass on that old copy.
        fs::remove_all(home_ / ".local", ec);
        fs::create_directories(start_);
        ASSERT_EQ(::chdir(start_.c_str()), 0);
        c.make(start_ / "DATA");
        // Taken after the case has made its DATA, so the later comparison shows only what choosing
        // the folder changed.
        const std::set<std::string> startBefore = listTree(start_);

        const WorkingFolder chosen = chooseWorkingFolder(installed());
        EXPECT_EQ(chosen.problem, "");
        EXPECT_EQ(chosen.folder, folder.string());
        EXPECT_EQ(currentFolder(), folder.string());
        EXPECT_EQ(chosen.assetFolder, share_.string());
        EXPECT_EQ(readFile(folder / "SD.kestravon"), firstSave_);
        EXPECT_EQ(listTree(start_), startBefore);
    }
}

TEST_F(WorkingFolderTest, NeitherDataNorAnInstallLeavesTheGameWhereItIsStarted) {
    // The build tree's binary run from elsewhere: it plays without its assets, here.
    const Surroundings loose{(root_ / "build" / "game" / "kestravon").string(), "", home_.string()};
    // No share/kestravon/DATA goes with this executable path and the start folder has no DATA, so
    // neither source of assets applies. That is not reported as a problem.
    const WorkingFolder chosen = chooseWorkingFolder(loose);
    EXPECT_EQ(chosen.folder, "");
    EXPECT_EQ(chosen.assetFolder, "");
    EXPECT_EQ(chosen.problem, "");
    EXPECT_EQ(currentFolder(), start_.string());
    EXPECT_FALSE(fs::exists(home_ / ".local"));
}

// Covers the whole installed path: picking the data folder, creating it with its parents, entering
// it, copying the first save and reading DATA from the install. The first and third cases expect
// the same folder, since a relative XDG_DATA_HOME falls back to the home folder.
TEST_F(WorkingFolderTest, AnInstalledGameWorksInThePlayersDataFolderSeededWithTheFirstSave) {
    struct Case {
        const char* what;
        std::string dataHome;
        fs::path expected;
    } cases[] = {
        {"XDG_DATA_HOME unset", "", home_ / ".local" / "share" / "kestravon"},
        {"XDG_DATA_HOME set", (root_ / "xdg").string(), root_ / "xdg" / "kestravon"},
        // The base directory specification: a relative path is invalid and ignored.
        {"XDG_DATA_HOME relative", "relative/data", home_ / ".local" / "share" / "kestravon"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // After an earlier case the process stands in the folder that case created. Going back to
        // start first means a relative path would be resolved here, where the checks at the end
        // look for it.
        ASSERT_EQ(::chdir(start_.c_str()), 0);
        std::error_code ec;
        // The third case must create and seed the folder itself and not find what the first one
        // left.
        fs::remove_all(home_ / ".local", ec);

        const WorkingFolder chosen = chooseWorkingFolder(installed(c.dataHome));
        EXPECT_EQ(chosen.problem, "");
        EXPECT_EQ(chosen.folder, c.expected.string());
        EXPECT_EQ(currentFolder(), c.expected.string());
        EXPECT_EQ(chosen.assetFolder, share_.string());
        EXPECT_EQ(readFile(c.expected / "SD.kestravon"), firstSave_);
        // Only the save: no DATA link, no leftover of the copy.
        EXPECT_EQ(listTree(c.expected), std::set<std::string>{(c.expected / "SD.kestravon").string()});
        // Made for the player alone.
        struct stat info {};
        ASSERT_EQ(::stat(c.expected.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also holds. What remains must be read,
        // write and enter for the owner and nothing for group or others.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_FALSE(fs::exists(start_ / "relative"));
        EXPECT_TRUE(fs::is_empty(start_));
    }
}

TEST_F(WorkingFolderTest, AWatchedRunPlacesNoFirstSave) {
    Surroundings watching = installed();
    // Only the copying of the save is switched off. The folder is still created and entered, and
    // DATA still comes from the install.
    watching.seedSave = false;
    const fs::path folder = home_ / ".local" / "share" / "kestravon";
    const WorkingFolder chosen = chooseWorkingFolder(watching);
    EXPECT_EQ(chosen.problem, "");
    EXPECT_EQ(currentFolder(), folder.string());
    EXPECT_EQ(chosen.assetFolder, share_.string());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(WorkingFolderTest, AnExistingSaveIsKept) {
    const fs::path folder = home_ / ".local" / "share" / "kestravon";
    fs::create_directories(folder);
    // 240 bytes is also the length of firstSave_ (172 + 64 + 4), so only the content can show
    // whether the save was overwritten.
    const std::string played(240, '\x07');
    writeFile(folder / "SD.kestravon", played);
    writeFile(folder / "KESTRAVONSCOREBOAD.txt", "earlier runs\r\n");

    const WorkingFolder chosen = chooseWorkingFolder(installed());
    EXPECT_EQ(chosen.problem, "");
    EXPECT_EQ(currentFolder(), folder.string());
    EXPECT_EQ(readFile(folder / "SD.kestravon"), played);
    EXPECT_EQ(readFile(folder / "KESTRAVONSCOREBOAD.txt"), "earlier runs\r\n");
    // The two files written above and nothing else: no temporary copy is left beside a save that
    // was kept.
    EXPECT_EQ(listTree(folder).size(), 2u);
}

TEST_F(WorkingFolderTest, AMovedInstallIsFoundFromTheExecutable) {
    const fs::path moved = root_ / "elsewhere" / "games";
    fs::create_directories(moved.parent_path());
    // rename needs the new parent folder to exist, which is why it is created first, but moves the
    // tree to a name not yet taken.
    fs::rename(prefix_, moved);
    EXPECT_EQ(workingfolder::installFolderOf((moved / "bin" / "kestravon").string()),
              (moved / "share" / "kestravon").string());
    // The old path has the right form but nothing is there any more, so the answer depends on what
    // is on disk and not just on the text of the path.
    EXPECT_EQ(workingfolder::installFolderOf((prefix_ / "bin" / "kestravon").string()), "");
    // A bin folder without share/kestravon/DATA beside it is no install.
    fs::remove_all(moved / "share" / "kestravon" / "DATA");
    EXPECT_EQ(workingfolder::installFolderOf((moved / "bin" / "kestravon").string()), "");
    // A bare name has no folder part from which an install could be worked out.
    EXPECT_EQ(workingfolder::installFolderOf("kestravon"), "");
}

// A missing first save is reported but does not stop the choice: the player's folder is still
// created and entered, so later saves have a place. It must be empty, with no partial copy in it.
TEST_F(WorkingFolderTest, AnInstallWithoutItsFirstSaveIsToldAndTheGameStillSaves) {
    fs::remove(share_ / "SD.kestravon");
    const WorkingFolder chosen = chooseWorkingFolder(installed());
    const fs::path folder = home_ / ".local" / "share" / "kestravon";
    EXPECT_EQ(currentFolder(), folder.string());
    EXPECT_NE(chosen.problem.find("first save"), std::string::npos) << chosen.problem;
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(WorkingFolderTest, ASaveFolderThatCannotBeMadeIsToldAndNothingIsWritten) {
    // A file where a folder should be: no one can make a folder under it, root included.
    writeFile(root_ / "plain-file", "");
    struct Case {
        const char* what;
        // The first case makes the folder's creation fail with "Not a directory", whose text is
        // part of the expected message. The second gives neither a data folder nor a home, so
        // there is no path to try.
        Surroundings surroundings;
        std::string told;
    } cases[] = {
        {"under a file", installed((root_ / "plain-file" / "data").string()),
         "cannot create the save folder " + (root_ / "plain-file" / "data" / "kestravon").string() +
             ": Not a directory"},
        {"no home at all", Surroundings{(prefix_ / "bin" / "kestravon").string(), "", ""},
         "no home folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case left the process in a folder where no file can be made, so each case
        // starts again from the start folder.
        ASSERT_EQ(::chdir(start_.c_str()), 0);
        // Lists the whole root, so a stray file in the install, home or start folder would show up
        // in the comparison at the end.
        const std::set<std::string> before = listTree(root_);

        const WorkingFolder chosen = chooseWorkingFolder(c.surroundings);
        // rfind with position 0 can match only at the very beginning, so 0 means the message
        // starts with the expected text; anything else gives npos.
        EXPECT_EQ(chosen.problem.rfind(c.told, 0), 0u) << chosen.problem;
        EXPECT_NE(chosen.problem.find("saves nothing"), std::string::npos) << chosen.problem;
        EXPECT_EQ(chosen.problem.find('\n'), std::string::npos);
        // DATA still comes from the install.
        EXPECT_EQ(chosen.assetFolder, share_.string());
        // The game plays where no file can be made: not beside the start,
        // not in the install.
        EXPECT_NE(currentFolder(), start_.string());
        // Append mode creates a missing file, so a successful open would show that the game could
        // still write in the current folder. The relative name makes the current folder the one
        // being tested.
        std::FILE* probe = std::fopen("KESTRAVONSCOREBOAD.txt", "ab");
        EXPECT_EQ(probe, nullptr);
        // Reached with an open file only when the expectation above has failed; closing it keeps
        // the handle from leaking into the next case.
        if (probe != nullptr) std::fclose(probe);
        EXPECT_EQ(listTree(root_), before);
    }
}

// The folder is put in front only when the path begins with the component DATA. DATAX shares the
// letters but not the component, and in /tmp/DATA the name comes later, so both stay as they are.
// An empty asset folder leaves paths relative to the current one, and a null path gives an empty
// string.
TEST(AssetFolder, DataPathsAreReadFromTheAssetFolder) {
    struct Case {
        const char* folder;
        const char* path;
        std::string expected;
    } cases[] = {
        {"", "DATA/block.mqo", "DATA/block.mqo"},
        {"/usr/share/kestravon", "DATA/block.mqo", "/usr/share/kestravon/DATA/block.mqo"},
        {"/usr/share/kestravon", "DATA/space1.wav", "/usr/share/kestravon/DATA/space1.wav"},
        // Only the game's DATA paths move.
        {"/usr/share/kestravon", "SD.kestravon", "SD.kestravon"},
        {"/usr/share/kestravon", "DATAX/block.mqo", "DATAX/block.mqo"},
        {"/usr/share/kestravon", "/tmp/DATA/block.mqo", "/tmp/DATA/block.mqo"},
        {"/usr/share/kestravon", nullptr, ""},
    };
    for (const Case& c : cases) {
        setAssetFolder(c.folder);
        // The message replaces a null path with a word, because streaming a null char pointer is
        // undefined.
        EXPECT_EQ(assetPath(c.path), c.expected) << c.folder << " " << (c.path ? c.path : "null");
    }
    // The setting outlives the test, and this one has no fixture to clear it.
    setAssetFolder("");
}

}  // namespace
