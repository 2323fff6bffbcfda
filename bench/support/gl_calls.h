// Counts the renderer's OpenGL calls: every entry point the renderer looked
// up is swapped for one that counts and passes the call on, so a benchmark
// can say what a frame asks of the driver (each call is work for the CPU
// whatever the graphics card, and in a browser each one crosses into
// JavaScript).
#pragma once

namespace glcalls {

struct Counts {
    long calls = 0;     // every call
    long draws = 0;     // glDrawArrays*, glClear
    long state = 0;     // binds, enables, blend, depth, cull, uniforms, attribute pointers
    long uploads = 0;   // buffer and texture data
};

// After the renderer has started; counts from then on.
void install();
Counts totals();
Counts since(const Counts& before);

}  // namespace glcalls
