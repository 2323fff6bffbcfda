// Seams between the parts of the browser backend and the page's entry point:
// the frame's schedule (system.cpp), the player's files in the browser's
// storage (storage.cpp) and the sound output's start on the first key or tap
// (audio_output.cpp).
#pragma once

#include <string>

namespace browserkit {

// system.cpp
// Called on every display refresh: true when a game frame is due now. A frame
// runs at most once a refresh and 60 times a second (pacing.h).
bool frameDue();
// After the game's frame: draws what is still held back, as the browser
// shows the canvas when the callback returns.
void frameDone();
// Frames the game has run since the start (for the page and its tests).
int framesRun();
// While a run is watched the window's own keys (Esc, P, the Right arrow)
// are read too; otherwise they stay the browser's.
void watchKeys(bool on);
// Another part of the page holds a key down (buttons beside the picture).
void holdFromPage(int scanCode, bool down);

// storage.cpp
// Before the game starts: the save and the score board from the browser's
// storage into the working folder (the first save where there is none yet).
void restorePlayerFiles();
// The score board is appended to by the game's own file code: copies it to
// the browser's storage. False when the storage refuses it.
bool storeScoreBoard();
// A record this run wrote before and has since replaced under another name
// (a run file whose total grew): the store lets it go.
void forgetRecord(const char* path);
// Another tab has taken the game over: this one writes no record any more.
void stopWriting();
// A screenshot the game has just written into its folder is handed to the
// browser as a download, then removed from the folder.
void offerPicture(const char* fileName);

// The WebGL context was lost: the frames stop where they are, keys let go.
void pictureLost();
// It was given back: the renderer makes its objects again and the frames go
// on. False (`why` saying so) when it cannot.
bool pictureBack(std::string& why);

// audio_output.cpp
// After a key or a tap the browser lets sound play: starts the looped sounds
// asked for before then.
void audioUnlockCheck();
// The sounds the page still fetches while the game starts (Module.soundsComing,
// paths as the game names them), announced to the sound bank before its loads.
void announceLateSounds();
// The page's sound number `index` of those has arrived in the file system
// (or, `arrived` false, will not come).
void lateSoundDone(int index, bool arrived);
// What the output does with a voice: -1 no such voice, 0 still, 1 waiting
// for the first key or tap to start its loop, 2 sounding.
int voiceState(int voice);

}  // namespace browserkit
