// Files read ahead on the prefetch thread: the loaders get exactly what they
// would have made themselves, once, and every file that was not prefetched
// (or not begun yet, or failed) is left to them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

namespace {

std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// A file the thread is reading when the loader asks is waited for and handed
// over whole; the loader never reads it beside the thread. The file is a pipe
// the test writes only once the thread has opened it, so it is surely under
// way when asked for.
TEST(AssetPrefetch, AFileUnderWayIsWaitedForAndHandedOver) {
    DataFolder data;
    const std::vector<char> wav = fileBytes(data.file(kSound));
    ASSERT_GT(wav.size(), 1000u);
    constexpr const char* kPiped = "DATA/piped.wav";
    ASSERT_EQ(::mkfifo(data.file(kPiped).c_str(), 0600), 0);
    const char* const paths[] = {kPiped};
    prefetch::start(paths, 1);
    // Opens once the thread has opened the other end.
    const int pipe = ::open(data.file(kPiped).c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(pipe, 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (std::size_t done = 0; done < wav.size();) {
            const ssize_t n = ::write(pipe, wav.data() + done, wav.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(pipe);
    });
    audio::Pcm sound, loaded;
    const bool taken = prefetch::takeSound(kPiped, sound);
    writer.join();
    ASSERT_TRUE(taken);
    ASSERT_TRUE(loadWavFile(data.file(kSound).c_str(), loaded));
    EXPECT_EQ(sound.sampleRate, loaded.sampleRate);
    EXPECT_EQ(sound.samples, loaded.samples);
}

// A file the process has no memory for (a 250 MB image or WAV under an
// address-space limit) fails like a damaged one, on the thread and in the
// loaders, and the files after it still load; nothing ends the process. In a
// child, which takes the limit. The sanitizers' runtime cannot run under such
// a limit.
TEST(AssetPrefetch, AFileWithoutMemoryForItFailsAndTheOthersStillLoad) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    DataFolder data;
    constexpr long kHuge = 250L << 20;
    // A WAV header over 250 MB of samples and a PNG signature before 250 MB,
    // both sparse, so the disk holds next to nothing.
    const std::vector<char> wav = fileBytes(data.file(kSound));
    ASSERT_GT(wav.size(), 44u);
    const struct {
        const char* path;
        std::vector<char> head;
    } huge[] = {{"DATA/huge.wav", std::vector<char>(wav.begin(), wav.begin() + 44)},
                {"DATA/huge.png", {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1a', '\n'}}};
    for (const auto& h : huge) {
        std::FILE* f = std::fopen(data.file(h.path).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(h.head.data(), 1, h.head.size(), f);
        std::fclose(f);
        ASSERT_EQ(::truncate(data.file(h.path).c_str(), kHuge), 0);
    }
    long used = 0;   // kB of address space in use now
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) used = std::stol(line.substr(7));
    }
    ASSERT_GT(used, 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for the ordinary files, never for 250 MB at once.
        const rlim_t limit = static_cast<rlim_t>(used) * 1024 + (100L << 20);
        const rlimit as{limit, limit};
        if (::setrlimit(RLIMIT_AS, &as) != 0) ::_exit(10);
        const char* const paths[] = {"DATA/huge.wav", "DATA/huge.png", kSound, kImage};
        prefetch::start(paths, 4);
        prefetch::finish();
        audio::Pcm sound;
        RgbaImage image;
        if (prefetch::takeSound("DATA/huge.wav", sound) || !sound.samples.empty()) ::_exit(11);
        if (prefetch::takeImage("DATA/huge.png", image) || !image.pixels.empty()) ::_exit(12);
        if (!prefetch::takeSound(kSound, sound) || sound.samples.empty()) ::_exit(13);
        if (!prefetch::takeImage(kImage, image) || image.pixels.empty()) ::_exit(14);
        // The loaders themselves, as when the thread has not begun the file.
        if (loadWavFile(data.file("DATA/huge.wav").c_str(), sound) || !sound.samples.empty()) ::_exit(15);
        if (loadImageFile(data.file("DATA/huge.png").c_str(), image) || !image.pixels.empty()) ::_exit(16);
        if (!loadWavFile(data.file(kSound).c_str(), sound)) ::_exit(17);
        prefetch::stop();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit; 11-17: the check that failed";
#endif
}
