// Asset files read and decoded ahead, on a thread of their own, while the
// window and the graphics driver start: the loaders then only hand the result
// to the renderer or the sound bank. A load works the same without it: a file
// never asked for, one whose turn has not come yet, or one that failed here
// is loaded by the caller as before. Pure code: no GL, no SDL.
#pragma once

#include "platform/assets/formats/image_decode.h"
#include "platform/assets/formats/model_arrange.h"
#include "platform/audio/audio_output.h"

namespace prefetch {

// Starts on the files, paths as the game names them ("DATA/..."), in their
// order: models by ".mqo", images by ".png" and ".jpg", sounds by ".wav";
// others are left out. `warmUp`, when given, runs first on the same thread
// (a backend's slow first call of a library it will need). Does nothing
// while an earlier start is still held, or where there are no threads.
void start(const char* const* paths, int count, void (*warmUp)() = nullptr);

// The decoded file, waiting for it when it is under way. False when it was
// never asked for, is already taken, has not been begun (the caller takes it
// over), or failed: the caller then loads it itself.
bool takeModel(const char* path, ArrangedModel& out);
bool takeImage(const char* path, RgbaImage& out);
bool takeSound(const char* path, audio::Pcm& out);

// Waits until the thread has done every file it still has (the loads never
// need to: they take over a file not begun).
void finish();

// Leaves the files not yet begun, waits for the thread, and frees whatever
// was not taken. From shutdownKit; a later start begins afresh.
void stop();

}  // namespace prefetch
