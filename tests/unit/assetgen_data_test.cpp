// The whole DATA set: every file the game loads and the marker by which it
// knows the folder, the same bytes every run.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "assetgen.h"

namespace {

TEST(AssetgenData, WritesEveryFileTheGameLoadsIdenticallyEachRun) {
    const std::vector<assetgen::OutputFile> first = assetgen::generateDataFiles();
    // Compared as a whole set below, so a missing file and an unlisted one both fail. A new model
    // needs two entries, its own name and the one ending in .arranged.
    const std::set<std::string> expected = {
        "block.mqo",  "block2.mqo",         "block3.mqo",    "block4.mqo",      "back.mqo",
        "back2.mqo",  "back3.mqo",          "back4.mqo",     "coinlite.mqo",    "ready.wav",
        "go.wav",     "start.wav",          "reflectable.wav", "getcoin.wav",   "over.wav",
        "space1.wav", "space2.wav",         "space3.wav",    "space4.wav",      "KESTRAVONTITLE.png",
        "titleback.jpg", "EnterToStart.png", "kestravon-data.txt",
        // Each model's arrangement for drawing.
        "block.mqo.arranged", "block2.mqo.arranged", "block3.mqo.arranged", "block4.mqo.arranged",
        "back.mqo.arranged", "back2.mqo.arranged", "back3.mqo.arranged", "back4.mqo.arranged",
        "coinlite.mqo.arranged"};
    std::set<std::string> names;
    for (const assetgen::OutputFile& f : first) {
        EXPECT_FALSE(f.bytes.empty()) << f.name;
        names.insert(f.name);
    }
    EXPECT_EQ(names, expected);
    // The set drops repeated names, so a file generated twice would leave it smaller than the
    // list.
    EXPECT_EQ(names.size(), first.size());  // no file written twice

    const std::vector<assetgen::OutputFile> second = assetgen::generateDataFiles();
    // Must stop the test on a mismatch, because the loop indexes both lists by the length of the
    // first.
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Files are paired by position, so their order has to repeat too.
        EXPECT_EQ(first[i].name, second[i].name);
        // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both files.
        EXPECT_TRUE(first[i].bytes == second[i].bytes) << first[i].name << " differs between runs";
    }
    EXPECT_EQ(assetgen::iconInitialiser(assetgen::iconImage()),
              assetgen::iconInitialiser(assetgen::iconImage()));
}

}  // namespace
