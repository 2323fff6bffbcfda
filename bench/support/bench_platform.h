// What the game benchmark needs of the system it runs on: process clocks and
// memory, child processes, a scratch folder, and a bare OpenGL window as the
// floor the game is measured against. One file per system.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace benchos {

// CPU time of the whole process (every thread, the driver's included), in ms.
double processCpuMs();
// The most memory the process has held resident so far, in KB.
long peakMemoryKb();
// From the process's start to now, in ms: from the moment its parent marked
// with markLaunch, where it did, which the system's own record of the start
// (in 10 ms steps on Linux) cannot match.
double msSinceProcessStart();
// Marks now as the launch of the next child process.
void markLaunch();
void sleepSeconds(int seconds);
// Sets a variable of this process's environment (read by the kit with getenv).
void setVariable(const char* name, const char* value);
// This program with the given arguments, as a command line for openCommand.
std::string selfCommand(const std::string& arguments);
// One argument quoted for that command line.
std::string quoted(const std::string& argument);
// A child process whose standard output is read; closeCommand gives its exit
// status (0 for success).
std::FILE* openCommand(const std::string& command);
int closeCommand(std::FILE* pipe);
// A new empty folder for one run; refuses (false) with why.
bool makeScratchFolder(std::filesystem::path& out, std::string& why);
// Makes `data` visible as `into` (a link where the system allows it, else a copy).
bool provideData(const std::filesystem::path& data, const std::filesystem::path& into, std::string& why);
// False with why when there is nothing to open a window on.
bool canOpenWindows(std::string& why);
// Puts the game's window (the kit started) at a size of its drawing area, or
// in full screen as F11 does; false with why when this system cannot.
bool resizeGameWindow(int width, int height, std::string& why);
bool makeGameWindowFullScreen(std::string& why);
// The size of the game window's drawing area now, after the window system's
// news so far is handled.
void gameWindowSize(int& width, int& height);

// A bare window of width x height with an OpenGL 3.3 core context, cleared
// and presented once; prints "<ms since start> <peak KB>". Exit status 0 if it opened.
int bareWindow(int width, int height);

}  // namespace benchos
