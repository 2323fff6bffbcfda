// The page's canvas, its WebGL 2 context, the frame's schedule, keys, touch
// and mouse, clock and random numbers of the browser backend.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <emscripten/html5_webgl.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/core/replaced_keys.h"
#include "platform/assets/asset_prefetch.h"
#include "platform/audio/sound_bank.h"
#include "platform/backends/web/web_internal.h"
#include "platform/core/key_snapshot.h"
#include "platform/core/pacing.h"
#include "platform/core/random.h"
#include "platform/core/shiftjis.h"
#include "platform/core/start_failure.h"
#include "platform/core/window_request.h"
#include "platform/gl/gl_backend.h"
#include "platform/kit.h"

namespace {

constexpr const char* kCanvas = "#canvas";

// Who holds a key down: any of them keeps it down.
enum Holder : unsigned { kByKeyboard = 1, kByTouch = 2, kByMouse = 4, kByPage = 8 };

struct SystemState {
    std::string windowText;  // Shift-JIS bytes

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool running = false;
    bool pictureLost = false;   // the WebGL context is gone: no frames until it is back

    // Frames are started by the display's refresh; the schedule keeps them
    // to one per period.
    std::int64_t periodNs = 1'000'000'000 / 60;
    std::int64_t deadlineNs = 0;
    int frames = 0;

    // Who holds each key, by DirectInput scan code; the frame's key snapshot
    // sees a key go down with its first holder and up with its last.
    unsigned holders[256] = {};

    KitRandom random;
};

SystemState& sys() {
    static SystemState s;
    return s;
}

// The time of the display refresh being drawn (the animation frame's own
// time, as requestAnimationFrame gets it), so the schedule follows the
// display and not how late the page got round to the callback.
EM_JS(double, kv_refresh_time, (), {
    const timeline = document.timeline;
    const time = timeline ? timeline.currentTime : null;
    return typeof time === "number" ? time : performance.now();
});

std::int64_t refreshNs() { return static_cast<std::int64_t>(kv_refresh_time() * 1'000'000.0); }

// KeyboardEvent.code of the keys the game reads; the page keeps these from
// scrolling or acting on it.
struct KeyName {
    const char* code;
    int scanCode;
};
constexpr KeyName kKeys[] = {
    {"Enter", kit::kKeyEnter},          {"Space", kit::kKeySpace}, {"KeyV", kit::kKeyV},
    {"ShiftLeft", kit::kKeyLeftShift}, {"ShiftRight", kit::kKeyRightShift}, {"F1", kit::kKeyF1},
};

// The window's keys while a run is watched: Esc ends it, P pauses, the
// Right arrow holds 4x.
constexpr KeyName kWatchingKeys[] = {{"Escape", kit::kKeyEscape}, {"KeyP", 25}, {"ArrowRight", 205}};
bool watchingKeys = false;

int scanCodeOf(const char* code) {
    for (const KeyName& key : kKeys)
        if (std::strcmp(key.code, code) == 0) return key.scanCode;
    if (watchingKeys)
        for (const KeyName& key : kWatchingKeys)
            if (std::strcmp(key.code, code) == 0) return key.scanCode;
    return -1;
}

void hold(int scanCode, unsigned holder, bool down) {
    if (scanCode < 0 || scanCode >= 256) return;
    SystemState& s = sys();
    const unsigned before = s.holders[scanCode];
    s.holders[scanCode] = down ? before | holder : before & ~holder;
    if (before == 0 && s.holders[scanCode] != 0) keys::press(scanCode);
    else if (before != 0 && s.holders[scanCode] == 0) keys::release(scanCode);
}

// A window that loses the focus or a hidden tab gets no key-up events: every
// key counts as let go at once.
void letGoOfKeys() {
    SystemState& s = sys();
    for (unsigned& holder : s.holders) holder = 0;
    keys::releaseAll();
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void*) {
    const int scanCode = scanCodeOf(event->code);
    if (scanCode < 0) return EM_FALSE;   // the browser's own keys stay the browser's
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
        if (!event->repeat) hold(scanCode, kByKeyboard, true);
    } else {
        hold(scanCode, kByKeyboard, false);
    }
    return EM_TRUE;
}

// Holding anywhere on the picture is Space.
EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void*) {
    bool held = false;
    for (int i = 0; i < event->numTouches; ++i) {
        const EmscriptenTouchPoint& touch = event->touches[i];
        const bool ended = touch.isChanged && (type == EMSCRIPTEN_EVENT_TOUCHEND ||
                                               type == EMSCRIPTEN_EVENT_TOUCHCANCEL);
        if (touch.onTarget && !ended) held = true;
    }
    hold(kit::kKeySpace, kByTouch, held);
    return EM_TRUE;   // no scrolling, zooming or mouse events made up from it
}

EM_BOOL onMouseDown(int, const EmscriptenMouseEvent* event, void*) {
    if (event->button != 0) return EM_FALSE;
    hold(kit::kKeySpace, kByMouse, true);
    return EM_TRUE;
}

EM_BOOL onMouseUp(int, const EmscriptenMouseEvent* event, void*) {
    if (event->button == 0) hold(kit::kKeySpace, kByMouse, false);
    return EM_FALSE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    letGoOfKeys();
    return EM_FALSE;
}

// A hidden tab stops the game where it is, as an inactive window does on the
// desktop; it goes on from there when the tab is shown again.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    letGoOfKeys();
    if (event->hidden) {
        emscripten_pause_main_loop();
    } else if (!sys().pictureLost) {
        sys().deadlineNs = 0;
        emscripten_resume_main_loop();
    }
    return EM_FALSE;
}

void listen() {
    const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(window, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(window, nullptr, EM_TRUE, onKey);
    emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouseDown);
    emscripten_set_mouseup_callback(window, nullptr, EM_TRUE, onMouseUp);
    // Not captured: the blur of an element inside the page (a button taking
    // the focus from the canvas) is no loss of the window's focus.
    emscripten_set_blur_callback(window, nullptr, EM_FALSE, onBlur);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
}

void* loadGlFunction(const char* name) {
    // OpenGL ES clears depth with a float.
    if (std::strcmp(name, "glClearDepth") == 0) name = "glClearDepthf";
    return emscripten_webgl_get_proc_address(name);
}

// The title of the tab is the window's.
EM_JS(void, kv_set_title, (const char* utf8), { document.title = UTF8ToString(utf8); });

EM_JS(void, kv_tell_player, (const char* utf8), {
    const text = UTF8ToString(utf8);
    console.error(text);
    if (typeof Module.tellPlayer === "function") Module.tellPlayer(text);
});

int failStart(const char* cause) {
    kit::tellPlayer(startFailureLine(cause).c_str());
    SystemState& s = sys();
    if (s.context > 0) emscripten_webgl_destroy_context(s.context);
    s.context = 0;
    return -1;
}

}  // namespace

namespace browserkit {

bool frameDue() {
    SystemState& s = sys();
    const pacing::TickStep step = pacing::paceTick(s.deadlineNs, refreshNs(), s.periodNs);
    s.deadlineNs = step.nextDeadline;
    return step.run;
}

void frameDone() { glkit::rendererFlush(); }

void pictureLost() {
    SystemState& s = sys();
    if (!s.running) return;
    s.pictureLost = true;
    letGoOfKeys();
    emscripten_pause_main_loop();
}

bool pictureBack(std::string& why) {
    SystemState& s = sys();
    if (!s.running || !s.pictureLost) return false;
    if (emscripten_webgl_make_context_current(s.context) != EMSCRIPTEN_RESULT_SUCCESS) {
        why = "the WebGL 2 context cannot be used";
        return false;
    }
    if (!glkit::rendererRestore(why)) return false;
    s.pictureLost = false;
    // The run goes on from the frame it stood at, without catching up.
    s.deadlineNs = 0;
    emscripten_resume_main_loop();
    return true;
}

int framesRun() { return sys().frames; }

void watchKeys(bool on) { watchingKeys = on; }

void holdFromPage(int scanCode, bool down) { hold(scanCode, kByPage, down); }

}  // namespace browserkit

namespace kit {

int setWindowText(const char* shiftJisText) {
    if (shiftJisText == nullptr) return -1;
    sys().windowText = shiftJisText;
    kv_set_title(shiftJisToUtf8(shiftJisText).c_str());
    return 0;
}

// The page's icon is the site's own.
int setWindowIcon(int resourceId) { return resourceId == kit::kWindowIcon ? 0 : -1; }

int prefetchAssets(const char* const* paths, int count) {
    prefetch::start(paths, count);
    return 0;
}

int initKit() {
    SystemState& s = sys();
    if (s.running) return 0;
    // The picture is drawn at its own size; the page scales the canvas.
    emscripten_set_canvas_element_size(kCanvas, glkit::kScreenWidth, glkit::kScreenHeight);

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    // Multisampled drawing buffers cannot be blitted into; the game draws
    // its own edges anyway.
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    s.context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (s.context <= 0) return failStart("this browser offers no WebGL 2");
    if (emscripten_webgl_make_context_current(s.context) != EMSCRIPTEN_RESULT_SUCCESS)
        return failStart("the WebGL 2 context cannot be used");

    std::string why;
    if (!glkit::rendererInit(loadGlFunction, why)) {
        glkit::rendererShutdown();
        const std::string cause = "the WebGL 2 renderer could not be set up" +
                                  (why.empty() ? std::string() : ": " + why);
        return failStart(cause.c_str());
    }
    // A screenshot becomes a download as soon as it is written.
    glkit::onPictureSaved(browserkit::offerPicture);
    s.periodNs = 1'000'000'000 / windowrequest::requested().frameRate;
    s.deadlineNs = 0;
    s.frames = 0;
    letGoOfKeys();
    keys::reset();
    listen();
    s.running = true;
    windowrequest::setKitRunning(true);
    audio::bankOpen();
    browserkit::announceLateSounds();
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    s.random.seed(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count()));
    return 0;
}

int processMessages() {
    SystemState& s = sys();
    if (!s.running) return -1;
    ++s.frames;
    keys::takeSnapshot();
    browserkit::audioUnlockCheck();
    return 0;
}

int shutdownKit() {
    SystemState& s = sys();
    prefetch::stop();
    if (!s.running) return -1;
    audio::bankClose();
    glkit::rendererShutdown();
    emscripten_html5_remove_all_event_listeners();
    if (s.context > 0) emscripten_webgl_destroy_context(s.context);
    s.context = 0;
    s.running = false;
    s.pictureLost = false;
    windowrequest::setKitRunning(false);
    letGoOfKeys();
    keys::reset();
    return 0;
}

int tellPlayer(const char* text) {
    if (text == nullptr) return -1;
    kv_tell_player(text);
    return 0;
}

int presentFrame() {
    SystemState& s = sys();
    if (!s.running) return -1;
    // The browser shows the canvas itself when the frame's callback returns.
    glkit::rendererPresent(glkit::kScreenWidth, glkit::kScreenHeight);
    return 0;
}

int keyDown(int scanCode) {
    SystemState& s = sys();
    if (!s.running || scanCode < 0 || scanCode >= 256) return 0;
    if (int down = 0; keys::replaced(scanCode, down)) return down;
    return keys::frame().isDown(scanCode) ? 1 : 0;
}

int randomInt(int n) { return sys().random.next(n); }
std::uint32_t randomSeed() { return sys().random.seedUsed(); }
void seedRandom(std::uint32_t seed) { sys().random.seed(seed); }

}  // namespace kit
