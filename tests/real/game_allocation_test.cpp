#include <gtest/gtest.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "app/app.h"
#include "play/play.h"

// Counts the C++ heap allocations made by this program's own code: the game
// and the kit. The OpenGL driver is C++ too (llvmpipe compiles shader variants
// with LLVM whenever it meets a new state), so each allocation is attributed to
// the first caller outside the C++ library, and only callers in this
// executable count.
namespace {

std::atomic<long> allocationCount{0};
std::atomic<bool> counting{false};
thread_local bool inside = false;
// Where the first counted allocation came from, for the failure message.
void* firstFrames[16];
int firstFrameCount = 0;

bool inThisProgram(void* address) {
    Dl_info info{};
    static void* const self = [] {
        Dl_info me{};
        dladdr(reinterpret_cast<void*>(&inThisProgram), &me);
        return me.dli_fbase;
    }();
    return dladdr(address, &info) != 0 && info.dli_fbase == self;
}

// The C++ library's own code, wherever it lives: libstdc++, or the copies of
// its templates in this executable, which other libraries may call too.
bool inCxxLibrary(void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) return false;
    if (info.dli_fname != nullptr && std::strstr(info.dli_fname, "libstdc++") != nullptr) return true;
    const char* name = info.dli_sname;
    return name != nullptr && (std::strncmp(name, "_ZNSt", 5) == 0 || std::strncmp(name, "_ZNKSt", 6) == 0 ||
                               std::strncmp(name, "_ZSt", 4) == 0 || std::strncmp(name, "_Znw", 4) == 0 ||
                               std::strncmp(name, "_Zna", 4) == 0);
}

void countIfOurs() {
    if (inside || !counting.load(std::memory_order_relaxed)) return;
    inside = true;
    void* frames[16];
    const int n = backtrace(frames, 16);
    // frames[0] is this function, frames[1] operator new.
    for (int i = 2; i < n; ++i) {
        if (inCxxLibrary(frames[i])) continue;
        if (inThisProgram(frames[i]) && allocationCount.fetch_add(1) == 0) {
            std::memcpy(firstFrames, frames, sizeof frames);
            firstFrameCount = n;
        }
        break;
    }
    inside = false;
}

}  // namespace

// Kept out of line: inlined into a new-expression, GCC would see malloc and
// free meet a builtin operator new and warn.
[[gnu::noinline]] void* operator new(std::size_t size) {
    countIfOurs();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// The real game on the real backend: once it has run a few hundred frames,
// a frame allocates nothing, whatever it draws (title, a stage-2 play frame
// with a block in every column, the result overlay, a screenshot flash).
TEST(GameOnRealKit, FramesAllocateNothingOnceWarm) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    {
        void* warm[4];
        backtrace(warm, 4);   // loads the unwinder before anything is counted
    }
    // The counter itself must see an allocation made here.
    static std::vector<int> probe;
    counting = true;
    probe.resize(100);
    counting = false;
    ASSERT_EQ(allocationCount.load(), 1) << "allocations in this program are not counted";
    allocationCount = 0;
    char tmpl[] = "/tmp/kestravon-alloc-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(tmpl);
    std::filesystem::create_directory_symlink(KESTRAVON_DATA_DIR, "DATA");
    setenv("KESTRAVON_NO_PACING", "1", 1);

    static GameSession session;
    static AssetSet assets;
    session = GameSession{};
    startUp(session, assets);
    ASSERT_GE(assets.blockModels[1], 0) << "the generated DATA folder is needed";

    // Runs frames; when measuring, returns the allocations they made.
    auto run = [&](int frames, auto prepare, bool measure = true) {
        allocationCount = 0;
        firstFrameCount = 0;
        counting = measure;
        for (int i = 0; i < frames; ++i) {
            prepare();
            EXPECT_EQ(runFrame(session, assets), FrameResult::Continue);
        }
        counting = false;
        if (allocationCount.load() > 0 && firstFrameCount > 0) {
            std::fprintf(stderr, "first allocation:\n");
            backtrace_symbols_fd(firstFrames, firstFrameCount, 2);
        }
        return allocationCount.load();
    };
    auto nothing = [] {};
    auto hover = [&] {
        session.height = 300.0;
        session.verticalVelocity = 0.0;
        session.gameOver = 0;
        session.stageClear = 0;
        session.lives = 2;
    };
    run(300, nothing, false);
    EXPECT_EQ(run(100, nothing), 0) << "title frames";

    session.scene = kScenePlay;
    session.stageIndex = 1;
    generateCourse(session);
    run(300, hover, false);
    EXPECT_EQ(run(100, hover), 0) << "stage-2 play frames";

    session.gameOver = 1;
    run(100, nothing, false);
    EXPECT_EQ(run(100, [&] { session.height = 300.0; session.verticalVelocity = 0.0; }), 0)
        << "failed-overlay frames";

    shutDown(session);
    unsetenv("KESTRAVON_NO_PACING");
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(tmpl);
}
