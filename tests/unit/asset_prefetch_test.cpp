// Files read ahead on the prefetch thread: the loaders get exactly what they
// would have made themselves, once, and every file that was not prefetched
// (or not begun yet, or failed) is left to them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "assetgen.h"
#include "platform/assets/asset_folder.h"
#include "platform/assets/asset_prefetch.h"
#include "platform/assets/formats/wav.h"

namespace fs = std::filesystem;

namespace {

// A folder holding a DATA of the game's own files, the kit's asset folder
// while it lives.
class DataFolder {
public:
    DataFolder() {
        char pattern[] = "/tmp/kestravon-prefetch-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
        dir_ = pattern;
        fs::create_directory(dir_ / "DATA");
        for (const assetgen::OutputFile& f : assetgen::generateDataFiles()) {
            std::FILE* out = std::fopen((dir_ / "DATA" / f.name).c_str(), "wb");
            if (out == nullptr) throw std::runtime_error("cannot write " + f.name);
            std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
            std::fclose(out);
        }
        setAssetFolder(dir_.string());
    }
    ~DataFolder() {
        prefetch::stop();
        setAssetFolder("");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string file(const char* path) const { return assetPath(path); }

private:
    fs::path dir_;
};

bool sameModel(const ArrangedModel& a, const ArrangedModel& b) {
    return a.winding == b.winding && a.radius == b.radius && a.chunks.size() == b.chunks.size() &&
           a.vertices.size() == b.vertices.size() &&
           std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(ArrangedVertex)) == 0;
}

constexpr const char* kModel = "DATA/coinlite.mqo";
constexpr const char* kImage = "DATA/EnterToStart.png";
constexpr const char* kPhoto = "DATA/titleback.jpg";
constexpr const char* kSound = "DATA/ready.wav";
constexpr const char* kMissing = "DATA/none.wav";

// The worker holds in its warm-up until the test lets it go, so that every
// file is still waiting when the test asks.
std::atomic<bool> released{false};
void holdUntilReleased() {
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(AssetPrefetch, HandsOverWhatTheLoaderMakesOnceForEachFileOfItsKind) {
    DataFolder data;
    const char* const paths[] = {kModel, kImage, kPhoto, kSound, kMissing, "DATA/kestravon-data.txt"};
    prefetch::start(paths, 6);
    prefetch::finish();

    ArrangedModel model, loadedModel;
    ASSERT_TRUE(prefetch::takeModel(kModel, model));
    ASSERT_TRUE(loadArrangedModel(data.file(kModel).c_str(), loadedModel));
    EXPECT_TRUE(sameModel(model, loadedModel));

    for (const char* path : {kImage, kPhoto}) {
        RgbaImage image, loadedImage;
        ASSERT_TRUE(prefetch::takeImage(path, image)) << path;
        ASSERT_TRUE(loadImageFile(data.file(path).c_str(), loadedImage)) << path;
        EXPECT_EQ(image.width, loadedImage.width) << path;
        EXPECT_EQ(image.height, loadedImage.height) << path;
        EXPECT_EQ(image.pixels, loadedImage.pixels) << path;
    }

    audio::Pcm sound, loadedSound;
    ASSERT_TRUE(prefetch::takeSound(kSound, sound));
    ASSERT_TRUE(loadWavFile(data.file(kSound).c_str(), loadedSound));
    EXPECT_EQ(sound.sampleRate, loadedSound.sampleRate);
    EXPECT_EQ(sound.channels, loadedSound.channels);
    EXPECT_EQ(sound.samples, loadedSound.samples);
    EXPECT_FALSE(sound.samples.empty());

    // Taken once; asked for as another kind, never asked for, or failed: the
    // caller loads it itself.
    RgbaImage image;
    EXPECT_FALSE(prefetch::takeModel(kModel, model));
    EXPECT_FALSE(prefetch::takeImage(kSound, image));
    EXPECT_FALSE(prefetch::takeSound(kMissing, sound));
    EXPECT_FALSE(prefetch::takeModel("DATA/block.mqo", model));
    EXPECT_FALSE(prefetch::takeImage("DATA/kestravon-data.txt", image));
}

// A file the thread has not begun is the caller's at once, and the thread
// leaves it out; the files after it still come from the thread.
TEST(AssetPrefetch, AFileNotBegunIsTakenOverByTheCaller) {
    DataFolder data;
    released = false;
    const char* const paths[] = {kModel, kSound};
    prefetch::start(paths, 2, holdUntilReleased);
    ArrangedModel model;
    EXPECT_FALSE(prefetch::takeModel(kModel, model));
    released = true;
    prefetch::finish();
    audio::Pcm sound;
    EXPECT_TRUE(prefetch::takeSound(kSound, sound));
    EXPECT_FALSE(sound.samples.empty());
    EXPECT_FALSE(prefetch::takeModel(kModel, model));
}

// Stopping with files still waiting or untaken ends the thread without them,
// and a start after it begins afresh.
TEST(AssetPrefetch, StopLeavesWhatWasNotTakenAndAStartBeginsAfresh) {
    DataFolder data;
    released = false;
    const char* const paths[] = {kModel, kImage};
    prefetch::start(paths, 2, holdUntilReleased);
    // A second start while the first is held changes nothing.
    const char* const others[] = {kSound};
    prefetch::start(others, 1);
    released = true;
    prefetch::stop();
    ArrangedModel model;
    RgbaImage image;
    EXPECT_FALSE(prefetch::takeModel(kModel, model));
    EXPECT_FALSE(prefetch::takeImage(kImage, image));

    prefetch::start(paths, 2);
    prefetch::finish();
    EXPECT_TRUE(prefetch::takeImage(kImage, image));
    EXPECT_GT(image.width, 0);
    EXPECT_TRUE(prefetch::takeModel(kModel, model));
    EXPECT_FALSE(model.vertices.empty());
}
