#include "platform/assets/asset_prefetch.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/assets/asset_folder.h"
#include "platform/assets/formats/wav.h"

// A browser build without threads runs every load on the page's thread.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define KESTRAVON_PREFETCH_THREAD 0
#else
#define KESTRAVON_PREFETCH_THREAD 1
#include <thread>
#endif

namespace prefetch {

#if KESTRAVON_PREFETCH_THREAD

namespace {

enum class Kind { Model, Image, Sound };

enum class State {
    Waiting,   // not begun
    Working,   // on the thread now
    Ready,
    Failed,
    Gone,      // taken, taken over by the caller, or left at stop
};

struct Entry {
    std::string path;   // as the game names it
    Kind kind = Kind::Model;
    State state = State::Waiting;
    ArrangedModel model;
    RgbaImage image;
    audio::Pcm pcm;
};

struct Prefetcher {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<Entry> entries;
    std::thread worker;

    void halt() {
        {
            std::lock_guard<std::mutex> held(lock);
            for (Entry& e : entries)
                if (e.state == State::Waiting) e.state = State::Gone;
        }
        if (worker.joinable()) worker.join();
        std::lock_guard<std::mutex> held(lock);
        entries.clear();
        entries.shrink_to_fit();
    }
    // A thread still running at exit would end the process.
    ~Prefetcher() { halt(); }
};

Prefetcher& prefetcher() {
    static Prefetcher p;
    return p;
}

bool endsWith(const char* path, const char* suffix) {
    const std::size_t n = std::strlen(path), m = std::strlen(suffix);
    if (n < m) return false;
    for (std::size_t i = 0; i < m; ++i) {
        const char c = path[n - m + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != suffix[i]) return false;
    }
    return true;
}

bool kindOf(const char* path, Kind& kind) {
    if (endsWith(path, ".mqo")) kind = Kind::Model;
    else if (endsWith(path, ".png") || endsWith(path, ".jpg") || endsWith(path, ".jpeg")) kind = Kind::Image;
    else if (endsWith(path, ".wav")) kind = Kind::Sound;
    else return false;
    return true;
}

bool decode(Entry& e) {
    // Out of memory here is a failed file, as on the caller's thread, not the
    // end of the game: an exception leaving this thread would end the process.
    try {
        const std::string file = assetPath(e.path.c_str());
        switch (e.kind) {
            case Kind::Model: return loadArrangedModel(file.c_str(), e.model);
            case Kind::Image: return loadImageFile(file.c_str(), e.image);
            case Kind::Sound: return loadWavFile(file.c_str(), e.pcm);
        }
    } catch (const std::bad_alloc&) {
        e.model = ArrangedModel{};
        e.image = RgbaImage{};
        e.pcm = audio::Pcm{};
    }
    return false;
}

void work(void (*warmUp)()) {
    if (warmUp) warmUp();
    Prefetcher& p = prefetcher();
    std::unique_lock<std::mutex> held(p.lock);
    for (std::size_t i = 0; i < p.entries.size(); ++i) {
        if (p.entries[i].state != State::Waiting) continue;
        p.entries[i].state = State::Working;
        // Entries are not added or removed while the thread runs, so the
        // element stays where it is while the lock is let go.
        Entry& e = p.entries[i];
        held.unlock();
        const bool ok = decode(e);
        held.lock();
        e.state = ok ? State::Ready : State::Failed;
        p.changed.notify_all();
    }
}

// The entry's content moved into `out`, when it is there (or comes).
template <typename T>
bool take(const char* path, Kind kind, T Entry::*content, T& out) {
    if (path == nullptr) return false;
    Prefetcher& p = prefetcher();
    std::unique_lock<std::mutex> held(p.lock);
    for (Entry& e : p.entries) {
        if (e.kind != kind || e.state == State::Gone || e.path != path) continue;
        if (e.state == State::Waiting) {   // the caller is quicker doing it now
            e.state = State::Gone;
            return false;
        }
        p.changed.wait(held, [&] { return e.state != State::Working; });
        const bool ready = e.state == State::Ready;
        if (ready) out = std::move(e.*content);
        e.*content = T{};
        e.state = State::Gone;
        return ready;
    }
    return false;
}

}  // namespace

void start(const char* const* paths, int count, void (*warmUp)()) {
    Prefetcher& p = prefetcher();
    if (paths == nullptr || count <= 0 || p.worker.joinable()) return;
    {
        std::lock_guard<std::mutex> held(p.lock);
        p.entries.clear();
        for (int i = 0; i < count; ++i) {
            Kind kind;
            if (paths[i] == nullptr || !kindOf(paths[i], kind)) continue;
            Entry& e = p.entries.emplace_back();
            e.path = paths[i];
            e.kind = kind;
        }
    }
    try {
        p.worker = std::thread(work, warmUp);
    } catch (const std::system_error&) {
        // No thread to be had: every load is done by its caller.
        std::lock_guard<std::mutex> held(p.lock);
        p.entries.clear();
    }
}

bool takeModel(const char* path, ArrangedModel& out) { return take(path, Kind::Model, &Entry::model, out); }
bool takeImage(const char* path, RgbaImage& out) { return take(path, Kind::Image, &Entry::image, out); }
bool takeSound(const char* path, audio::Pcm& out) { return take(path, Kind::Sound, &Entry::pcm, out); }

void finish() {
    Prefetcher& p = prefetcher();
    if (p.worker.joinable()) p.worker.join();
}

void stop() { prefetcher().halt(); }

#else

void start(const char* const*, int, void (*)()) {}
bool takeModel(const char*, ArrangedModel&) { return false; }
bool takeImage(const char*, RgbaImage&) { return false; }
bool takeSound(const char*, audio::Pcm&) { return false; }
void finish() {}
void stop() {}

#endif

}  // namespace prefetch
