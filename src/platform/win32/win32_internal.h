// Seams between the parts of the Windows backend: the window and frame loop
// (system.cpp), the OpenGL context (wgl_context.cpp), gamepads (gamepad.cpp),
// the one-copy lock (instance_lock.cpp) and what the player is told.
#pragma once

#include <windows.h>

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

// session_end_win32.cpp: the shutdown has written the player's files; a
// console close waiting for that may let the process end now.
void sessionEndWritten();

// instance_lock.cpp: one copy per desktop session, by window text.
// The mutex handle to hold, or nullptr when another copy holds it.
HANDLE claimInstance(const std::wstring& windowText);
void releaseInstance(HANDLE claim);

}  // namespace winkit
