/*
 * Drives the game frame by frame with F1 down or up and checks what a capture leaves behind: BMP
 * files on disk, the session's count, name and flash, and the recorded kit calls. Tests start the
 * harness, run frames and then search the call log through the small helpers. Those helpers return
 * pointers into the log, so a result has to be used before the log is cleared or grows. A held key
 * captures once, so two presses need a released frame between them.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "game_harness.h"
#include "process_limits.h"

namespace {

namespace fs = std::filesystem;

// A 54-byte header plus 600 rows of 1200 pixels at 3 bytes each gives 2,160,054 bytes. A 3600-byte
// row is a multiple of four, so BMP adds no row padding.
constexpr std::uintmax_t kBmpSize = 54 + 3600 * 600;

// Index of the first call of `op` at or after `from` in this iteration's calls; -1 if none.
int indexOf(const char* op, int from = 0) {
    const auto& calls = headless::calls();
    for (int i = from; i < static_cast<int>(calls.size()); ++i)
        if (std::strcmp(calls[i].op, op) == 0) return i;
    return -1;
}

// The white flash box of this iteration: the last full-screen filled box.
const headless::Call* flashBox() {
    // Null means that no such box was drawn, so callers assert on the result before they
    // dereference it.
    const headless::Call* found = nullptr;
    for (const headless::Call* c : headless::callsOf("drawBox")) {
        if (c->arg(0) == 0 && c->arg(1) == 0 && c->arg(2) == 1200 && c->arg(3) == 600 &&
            c->arg(4) == 0xFFFFFF && c->arg(5) == 1)
            found = c;
    }
    return found;
}

// The notice is recognised by its position alone, (50, 550), so tests can check its text, font and
// colour separately. Null means that the frame drew no notice, which some tests expect.
const headless::Call* notice() {
    for (const headless::Call* c : headless::callsOf("drawFormatText"))
        if (c->arg(0) == 50 && c->arg(1) == 550) return c;
    return nullptr;
}

std::string shotName(int number) { return "KestravonSystemImage" + std::to_string(number) + ".bmp"; }

void writeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves only this helper and keeps fwrite from getting a null file; the
    // calling test itself goes on.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened reads as an empty string, so callers that index into the result
// check its size first.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(Screenshot, OnePerPressNumberedFromOne) {
    GameHarness game;
    game.start();
    headless::clearCalls();
    // Thirty held frames must give one capture. The single released frame rearms the key, so the
    // five held frames after it give the second.
    game.frames(30, {kit::kKeyF1});   // held from the first frame
    game.frames(1);
    game.frames(5, {kit::kKeyF1});
    game.frames(3);

    const auto saves = headless::callsOf("SaveDrawScreen");
    ASSERT_EQ(saves.size(), 2u);
    const char* names[] = {"KestravonSystemImage1.bmp", "KestravonSystemImage2.bmp"};
    // The header of the screenshot table, little-endian.
    const struct {
        std::size_t at;
        int size;
        std::uint32_t value;
    } header[] = {
        {0, 2, 0x4D42}, {2, 4, 54 + 3600 * 600}, {6, 2, 0}, {8, 2, 0}, {10, 4, 54},
        {14, 4, 40},    {18, 4, 1200},          {22, 4, 600}, {26, 2, 1}, {28, 2, 24},
        {30, 4, 0},     {34, 4, 0},             {38, 4, 0},   {42, 4, 0}, {46, 4, 0},
        {50, 4, 0},
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(saves[i]->text, names[i]);
        const double args[] = {0, 0, 1200, 600, 0, 80, 1, -1};
        for (int a = 0; a < 8; ++a) EXPECT_EQ(saves[i]->arg(a), args[a]) << a;
        ASSERT_TRUE(fs::exists(names[i]));
        EXPECT_EQ(fs::file_size(names[i]), kBmpSize);
        const std::string bytes = readFile(names[i]);
        ASSERT_GE(bytes.size(), 54u);
        for (const auto& field : header) {
            std::uint32_t value = 0;
            // Bytes are joined from the highest down because the fields are little-endian: at
            // offset 2, B6 F5 20 00 becomes 0x0020F5B6, which is 2,160,054. The cast to unsigned
            // char keeps bytes above 7F from being sign-extended into the value.
            for (int k = field.size - 1; k >= 0; --k)
                value = value << 8 | static_cast<unsigned char>(bytes[field.at + k]);
            EXPECT_EQ(value, field.value) << names[i] << " header offset " << field.at;
        }
    }
    EXPECT_EQ(game.session.screenshotCount, 2);
    EXPECT_STREQ(game.session.screenshotName, "KestravonSystemImage2.bmp");
    EXPECT_FALSE(fs::exists("KestravonSystemImage3.bmp"));
}

// Earlier runs' pictures (and anything else with such a name) are kept: each
// capture takes the first free number after the last one.
TEST(Screenshot, KeepsEveryEarlierPictureAndTakesTheNextFreeNumber) {
    GameHarness game;
    const std::string older = "an older picture";
    // The first press passes 1 and 2 and takes 3, the second passes 4 and the folder 5 and takes
    // 6, and the third takes 7.
    for (int n : {1, 2, 4}) writeFile(shotName(n), older);
    fs::create_directory(shotName(5));   // a folder in the way counts as taken
    game.start();
    std::vector<std::string> shown;
    for (int press = 0; press < 3; ++press) {
        game.frame({kit::kKeyF1});
        headless::clearCalls();
        // The released frame rearms the key for the next press and still draws the notice, because
        // the flash outlasts the press.
        game.frame();
        const headless::Call* text = notice();
        ASSERT_NE(text, nullptr);
        shown.push_back(text->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{shotName(3), shotName(6), shotName(7)}));
    // The count is the last number tried, not the number of pictures taken: three captures leave
    // it at 7.
    EXPECT_EQ(game.session.screenshotCount, 7);
    EXPECT_EQ(game.session.screenshotName, shotName(7));
    for (int n : {1, 2, 4}) EXPECT_EQ(readFile(shotName(n)), older) << n;
    EXPECT_TRUE(fs::is_directory(shotName(5)));
    for (int n : {3, 6, 7}) EXPECT_EQ(fs::file_size(shotName(n)), kBmpSize) << n;
}

// However many names are taken, one press costs a bounded search, the count
// never overflows, and the next press carries on where the last one stopped.
TEST(Screenshot, SearchForAFreeNameIsBounded) {
    GameHarness game;
    // Empty files are enough to take a name. They fill exactly as many numbers as one press may
    // try.
    for (int n = 1; n <= kScreenshotNamesPerCapture; ++n) writeFile(shotName(n), "");
    game.start();
    game.frame({kit::kKeyF1});
    // A press that finds nothing free still moves the count past the names it tried, so the next
    // press can begin right after them.
    EXPECT_EQ(game.session.screenshotCount, kScreenshotNamesPerCapture);
    EXPECT_STREQ(game.session.screenshotName, "") << "no file written, no name shown";
    EXPECT_FALSE(fs::exists(shotName(kScreenshotNamesPerCapture + 1)));
    game.frame();
    game.frame({kit::kKeyF1});
    EXPECT_EQ(game.session.screenshotCount, kScreenshotNamesPerCapture + 1);
    EXPECT_EQ(fs::file_size(shotName(kScreenshotNamesPerCapture + 1)), kBmpSize);

    // The last numbers an int can hold.
    game.session.screenshotCount = INT_MAX - 2;
    // From INT_MAX - 2 the press finds INT_MAX - 1 taken and must stop exactly on INT_MAX, since
    // one more increment would be signed overflow, which is undefined.
    writeFile(shotName(INT_MAX - 1), "");
    game.frame();
    game.frame({kit::kKeyF1});
    EXPECT_EQ(game.session.screenshotCount, INT_MAX);
    EXPECT_EQ(fs::file_size(shotName(INT_MAX)), kBmpSize);
    game.frame();
    headless::clearCalls();
    game.frame({kit::kKeyF1});
    // With no number left, the press neither saves nor moves the count, yet it flashes at the
    // usual first strength.
    EXPECT_EQ(game.session.screenshotCount, INT_MAX);
    EXPECT_TRUE(headless::callsOf("SaveDrawScreen").empty());
    ASSERT_NE(flashBox(), nullptr);
    EXPECT_EQ(flashBox()->blendParam, 229);
}

TEST(Screenshot, CaptureComesBeforeTheFlashAndTheNotice) {
    GameHarness game;
    game.start();
    game.frames(3);
    headless::clearCalls();
    game.frame({kit::kKeyF1});
    const int save = indexOf("SaveDrawScreen");
    ASSERT_GE(save, 0);
    const headless::Call* box = flashBox();
    ASSERT_NE(box, nullptr);
    // Subtracting the start of the log turns the pointer into a call index that compares with
    // save. A flash drawn before the save would end up in the picture.
    EXPECT_GT(box - headless::calls().data(), save);
    EXPECT_EQ(box->blendMode, kit::kBlendAdd);
    EXPECT_EQ(box->blendParam, 229);
    const headless::Call* text = notice();
    ASSERT_NE(text, nullptr);
    EXPECT_GT(text - headless::calls().data(), save);
}

TEST(Screenshot, FlashFadesOverFiftyTwoFramesAndEveryFrameEndsAdditive) {
    GameHarness game;
    game.start();
    std::vector<int> params;
    for (int i = 0; i < 60; ++i) {
        headless::clearCalls();
        // The conditional operator takes no bare braces, so both arms name their type. The key is
        // down in the first frame only.
        game.frame(i == 0 ? std::initializer_list<int>{kit::kKeyF1} : std::initializer_list<int>{});
        const headless::Call* box = flashBox();
        ASSERT_NE(box, nullptr) << i;
        EXPECT_EQ(box->blendMode, kit::kBlendAdd);
        params.push_back(box->blendParam);
        // The next frame starts in additive blending with the flash strength.
        EXPECT_EQ(headless::blendMode(), kit::kBlendAdd) << i;
        EXPECT_EQ(headless::blendParam(), box->blendParam) << i;
    }
    const std::vector<int> head(params.begin(), params.begin() + 12);
    // The strength starts at 255, is multiplied by 0.9 before each draw and is cut to an int:
    // 229.5 gives 229, 206.55 gives 206 and 185.895 gives 185.
    EXPECT_EQ(head, (std::vector<int>{229, 206, 185, 167, 150, 135, 121, 109, 98, 88, 80, 72}));
    // Index 51 is the 52nd step, where 255 times 0.9^52 is about 1.06 and draws as 1. The 53rd
    // step gives about 0.96, which draws as 0.
    for (int i = 0; i < 52; ++i) EXPECT_GT(params[i], 0) << i;
    for (int i = 52; i < 60; ++i) EXPECT_EQ(params[i], 0) << i;
    EXPECT_GT(game.session.screenshotFlash, 0.0);   // decays, never reset
}

TEST(Screenshot, SavedNameIsShownReadablyWhileTheFlashLasts) {
    GameHarness game;
    game.start();
    headless::clearCalls();
    game.frames(5);
    EXPECT_EQ(notice(), nullptr) << "nothing before the first capture";

    int shown = 0;
    for (int i = 0; i < 60; ++i) {
        headless::clearCalls();
        game.frame(i == 0 ? std::initializer_list<int>{kit::kKeyF1} : std::initializer_list<int>{});
        const headless::Call* box = flashBox();
        const headless::Call* text = notice();
        ASSERT_NE(box, nullptr);
        // The notice must vanish in the very frame whose strength is cut to 0, although the stored
        // flash is still above zero.
        if (box->blendParam == 0) {
            EXPECT_EQ(text, nullptr) << i;
            continue;
        }
        ASSERT_NE(text, nullptr) << i;
        ++shown;
        EXPECT_EQ(text->text, "KestravonSystemImage1.bmp");
        EXPECT_EQ(text->arg(2), double(kit::colourValue(255, 255, 255)));
        EXPECT_EQ(text->arg(3), game.assets.font20b);
        // Opaque over the flash, so white text with its black outline reads.
        EXPECT_EQ(text->blendMode, kit::kBlendNone);
    }
    EXPECT_EQ(shown, 52);
}

TEST(Screenshot, NameIsDrawnAsTextNeverAsAFormat) {
    GameHarness game;
    game.start();
    std::strcpy(game.session.screenshotName, "shot%d%s%n.bmp");
    // Setting the name and the flash by hand makes the next frame draw the notice without a
    // capture. Taken as a format, the name would read arguments that were never passed.
    game.session.screenshotFlash = 255.0;
    headless::clearCalls();
    game.frame();
    const headless::Call* text = notice();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->rawText, "shot%d%s%n.bmp");
}

// A picture that cannot be written whole (here the disk fills up) still
// counts and flashes; no cut-short file stays, and the notice says which
// picture was not saved and why, for as long as a saved name would show.
TEST(Screenshot, UnwritableFileStillCountsFlashesAndIsTold) {
    GameHarness game;
    game.start();
    headless::clearCalls();
    // A limit of 1000 bytes is far below the size of a picture, so the write breaks off part way
    // with EFBIG.
    if (!limitFileSize(1000)) GTEST_SKIP() << "no file size limit on this system";
    game.frame({kit::kKeyF1});
    // Lifted before the assertions, because a fatal one returns from the test and would leave the
    // limit on for later tests in this process.
    liftFileSizeLimit();

    ASSERT_EQ(headless::callsOf("SaveDrawScreen").size(), 1u);
    EXPECT_EQ(game.session.screenshotCount, 1);
    ASSERT_NE(flashBox(), nullptr);
    EXPECT_EQ(flashBox()->blendParam, 229);
    const headless::Call* text = notice();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "KestravonSystemImage1.bmp not saved: " + std::string(std::strerror(EFBIG)));
    EXPECT_EQ(text->blendMode, kit::kBlendNone);
    EXPECT_FALSE(fs::exists(shotName(1)));

    // The next picture that can be written shows its own name again.
    int shown = 1;
    // The flash shrinks before it is drawn, so the next frame shows the notice only while the
    // present value is at least 1 / 0.9, about 1.11. The count starts at 1 for the press frame
    // checked above.
    while (game.session.screenshotFlash >= 1.0 / 0.9) {
        headless::clearCalls();
        game.frame();
        shown += notice() != nullptr;
    }
    EXPECT_EQ(shown, 52);
    headless::clearCalls();
    game.frame({kit::kKeyF1});
    ASSERT_NE(notice(), nullptr);
    EXPECT_EQ(notice()->text, "KestravonSystemImage2.bmp");
    EXPECT_TRUE(fs::exists(shotName(2)));
}
