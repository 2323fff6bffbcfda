// Marks a function whose argument F is a printf-style format and whose values
// start at argument A, for the compiler's format checks. The game's formatter
// (text_format.h) follows C99 on every system; for a Windows target GCC would
// otherwise check against the older rules of msvcrt.dll's printf.
#pragma once

#if defined(__MINGW32__)
#define KESTRAVON_PRINTF(F, A) __attribute__((format(gnu_printf, F, A)))
#else
#define KESTRAVON_PRINTF(F, A) __attribute__((format(printf, F, A)))
#endif
