// Seams between the parts of the Windows backend: the kit's system calls
// (system.cpp), the window's messages (message_pump.cpp), keys
// (keyboard.cpp), the window's size and full screen (window_size.cpp), the
// frame timer (frame_timer.cpp), the OpenGL context (wgl_context.cpp),
// gamepads (gamepad.cpp), the one-copy lock (instance_lock.cpp) and what the
// player is told.
#pragma once

#include <windows.h>

struct IXAudio2EngineCallback;

#include <array>
#include <cstdint>
#include <string>

namespace winkit {

// system.cpp
HWND window();
bool isRunning();

// Shift-JIS bytes (code page 932) to UTF-16 for the window system.
std::wstring wideFromShiftJis(const std::string& shiftJis);
std::wstring wideFromUtf8(const std::string& utf8);

// A failure the player must see: one line on the standard error where there
// is one, and a message box, since a Windows program usually has no console.
void tellPlayer(const std::string& utf8Line);
// Puts the text on the clipboard for the player to paste; false when it is taken.
bool putOnClipboard(const std::wstring& text);

// message_pump.cpp: the window procedure, and the state of the run it keeps
// (closed, inactive, the session ending).
LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void messagesReset();
// Windows is logging off or shutting down: the run ends, and Windows is told
// why the game holds the session up until the shutdown.
bool sessionEnding();

// keyboard.cpp: key messages to key codes, into the frame's key snapshot.
void keysReset();      // everything up, nothing pending
void keysRelease();    // the focus went elsewhere: every key is up
void keyMessage(UINT message, WPARAM virtualKey, LPARAM lParam);
// Once a frame, after the messages: Shift's missing key-up, the pads polled,
// the frame's snapshot taken.
void keysSettle();

// window_size.cpp: a window the player can resize and maximise; the picture
// is scaled into it. An OpenGL window clips its siblings and children, as
// SetPixelFormat asks.
constexpr DWORD kGlWindowStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | kGlWindowStyle;
constexpr DWORD kWindowExStyle = WS_EX_APPWINDOW;
// The DPI of the monitor the window is on.
UINT windowDpi(HWND window);
// The frame a window of the given style adds round its client area.
RECT frameAround(int clientWidth, int clientHeight, DWORD style, UINT dpi);
void fitWindowToMonitor(HWND window);
// WM_GETMINMAXINFO: the smallest window a player can drag it down to.
void limitTrackSize(HWND window, MINMAXINFO* limits);
// F11 and Alt+Enter: the window and full screen over its monitor, in turn.
void toggleFullScreen(HWND window);
bool isFullScreen();
// A new window starts windowed.
void forgetFullScreen();

// session_end.cpp: a hidden window on a thread of its own whose answer to
// WM_ENDSESSION waits for the shutdown, so the process lives until the save
// is written. Started by initKit; stopped by the shutdown once the game has
// written its files (the game writes them before it shuts the kit down).
void sessionWatchStart();
void sessionWatchStop();
// Windows said the session ends.
bool sessionEndRequested();

// frame_timer.cpp: the pacing of presentFrame on the system's clock and
// timers, from initKit to the shutdown.
void frameTimerStart(int frameRate);
void frameTimerStop();
// Right after the swap: waits until the next frame is due. While frames run
// faster than normal (kit::setFrameSpeed) the swaps stop waiting for the
// display's refresh.
void frameTimerAfterFrame();
// After a pause the next frame starts a new schedule.
void frameTimerRestart();
// While the game waits inactive it lets the system's 1 ms timer period go
// (it costs the whole machine power), and takes it again when back.
void frameTimerIdle(bool idle);
bool frameTimerPeriodHeld();

// wgl_context.cpp: an OpenGL 3.3 core context on the window's device
// context, current on return. False with `why` set when there is none.
struct GlContext {
    HDC dc = nullptr;
    HGLRC context = nullptr;
};
bool createGlContext(HWND window, GlContext& out, std::string& why);
void destroyGlContext(HWND window, GlContext& context);
// Asks for one swap per display refresh (0 to turn it off); false when the
// driver offers no swap control.
bool setSwapInterval(int interval);
// The renderer's entry point loader: extensions and GL 1.2+ functions come
// from wglGetProcAddress, the GL 1.1 ones from opengl32.dll itself.
void* glProcAddress(const char* name);

// gamepad.cpp: key codes pressed through XInput pads, merged into keyDown.
// Pads are looked for again now and then, and at once after a device change.
void gamepadsOpen();
void gamepadsClose();
void gamepadsDeviceChange();
// Polls the pads; down[code] is set for every key a pressed button maps to.
void gamepadsPoll(std::array<std::uint8_t, 256>& down);

// audio_output.cpp: what XAudio2 tells of its engine's state (the tests
// report a critical error through it as XAudio2 would).
IXAudio2EngineCallback* audioEngineCallback();

// instance_lock.cpp: one copy per desktop session, by window text.
// The mutex handle to hold, or nullptr when another copy holds it.
HANDLE claimInstance(const std::wstring& windowText);
void releaseInstance(HANDLE claim);

}  // namespace winkit
