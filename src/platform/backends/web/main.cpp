// The game in a browser tab: the same start-up, frame and shutdown as on the
// desktop, with the frame called by the browser on each display refresh
// instead of a loop, and the tab's end (pagehide) as the window's close.
//
// What the page calls (exported):
//   kestravon_close()          the session ends: save and score board written, once
//   kestravon_checkpoint()     the page is hidden: the save and this run's board
//                              entry written as at a close; the run goes on
//   kestravon_abandon()        another tab took the game over: it stops, writing nothing
//   kestravon_playing()        1 while a stage is played (the page keeps the screen on)
//   kestravon_frames()         game frames run so far
//   kestravon_hold(code, down) a page button holds a key (DirectInput scan code)
//   kestravon_picture_lost()   the WebGL context was lost: the game waits where
//                              it is, its records written as at a hide
//   kestravon_picture_back()   the context was given back: 1 when the game goes
//                              on with its picture made again, 0 when it cannot
//                              (the page then ends the session)
//   kestravon_sound_done(i, ok) the page's late sound i (Module.soundsComing)
//                              is in the file system now (ok 0: it will not come)
//   kestravon_music_state()    the music's first voice in the audio output:
//                              -1 none (not arrived), 0 still, 1 waiting for
//                              the first key or tap, 2 sounding
// (and kestravon_bench, kestravon_bench_times: bench_hooks.cpp)
#include <emscripten.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "platform/audio/sound_bank.h"
#include "platform/backends/web/bench_hooks.h"
#include "platform/backends/web/web_internal.h"
#include "platform/kit.h"

namespace {

GameSession session;
AssetSet assets;
bool started = false;
bool closed = false;
// The score board's length before this run: a checkpoint's entry is cut off
// again before the next checkpoint or the close writes the run's entry, so a
// run has exactly one.
off_t boardBefore = -1;

off_t boardLength() {
    struct stat status;
    return stat(kScoreBoardFileName, &status) == 0 ? status.st_size : -1;
}

void boardBackToStart() {
    if (boardBefore < 0) (void)unlink(kScoreBoardFileName);
    else (void)truncate(kScoreBoardFileName, boardBefore);
}

EM_JS(void, kv_game_state, (const char* state), {
    if (typeof Module.gameState === "function") Module.gameState(UTF8ToString(state));
});

// What a close writes, and a hidden page too: the save (kept in the browser's
// storage as it is written) and this run's one board entry, which the game
// appends with its own file code, so it is copied to the storage here.
void writeAndStoreRecords() {
    boardBackToStart();
    writeRecords(session);
    browserkit::storeScoreBoard();
}

void close() {
    if (!started || closed) return;
    closed = true;
    benchhooks::attach(nullptr);
    emscripten_cancel_main_loop();
    writeAndStoreRecords();
    kit::shutdownKit();
    kv_game_state("closed");
}

// A block hit costs a life: the page gives a short vibration for it.
EM_JS(void, kv_block_hit, (), {
    if (typeof Module.blockHit === "function") Module.blockHit();
});
int livesBefore = 0;

void checkpoint() {
    if (!started || closed) return;
    writeAndStoreRecords();
}

void abandon() {
    if (!started || closed) return;
    closed = true;
    benchhooks::attach(nullptr);
    emscripten_cancel_main_loop();
    browserkit::stopWriting();
    kit::shutdownKit();
    kv_game_state("abandoned");
}

void frame() {
    if (closed || !browserkit::frameDue()) return;
    const bool timed = benchhooks::beforeFrame();
    const double begin = timed ? emscripten_get_now() : 0.0;
    const FrameResult result = runFrame(session, assets);
    browserkit::frameDone();
    if (session.lives < livesBefore && session.scene == kScenePlay) kv_block_hit();
    livesBefore = session.lives;
    if (timed) benchhooks::afterFrame(emscripten_get_now() - begin);
    if (result != FrameResult::Continue) close();
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void kestravon_close() { close(); }

EMSCRIPTEN_KEEPALIVE void kestravon_checkpoint() { checkpoint(); }

EMSCRIPTEN_KEEPALIVE void kestravon_abandon() { abandon(); }

EMSCRIPTEN_KEEPALIVE int kestravon_playing() { return started && !closed && session.scene == kScenePlay ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int kestravon_frames() { return browserkit::framesRun(); }

EMSCRIPTEN_KEEPALIVE void kestravon_hold(int scanCode, int down) {
    browserkit::holdFromPage(scanCode, down != 0);
}

EMSCRIPTEN_KEEPALIVE void kestravon_picture_lost() {
    if (!started || closed) return;
    browserkit::pictureLost();
    writeAndStoreRecords();
}

EMSCRIPTEN_KEEPALIVE int kestravon_picture_back() {
    if (!started || closed) return 0;
    std::string why;
    if (browserkit::pictureBack(why)) return 1;
    const std::string line = "kestravon: the picture could not be made again (" + why + ")";
    kit::tellPlayer(line.c_str());
    return 0;
}

EMSCRIPTEN_KEEPALIVE void kestravon_sound_done(int index, int arrived) {
    if (started && !closed) browserkit::lateSoundDone(index, arrived != 0);
}

EMSCRIPTEN_KEEPALIVE int kestravon_music_state() {
    std::vector<int> voices;
    if (!started || closed || !audio::soundVoices(assets.musicSound, voices) || voices.empty()) return -1;
    return browserkit::voiceState(voices[0]);
}

}  // extern "C"

int main() {
    browserkit::restorePlayerFiles();
    boardBefore = boardLength();
    const StartResult start = startUp(session, assets);
    if (start != StartResult::Started) {
        // Nothing was played: nothing is written. The player has been told why.
        kit::shutdownKit();
        kv_game_state("failed");
        return 1;
    }
    started = true;
    benchhooks::attach(&session);
    kv_game_state("running");
    // Called on every display refresh (0: the browser's own rate); the
    // schedule in frameDue keeps the game at 60 frames a second.
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
