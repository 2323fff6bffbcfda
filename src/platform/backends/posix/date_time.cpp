// The local date and time, for every backend on a POSIX C library (the Linux
// and the browser ones; the test backend keeps its fixed clock).
#include <ctime>

#include "platform/kit.h"

namespace kit {

int readDateTime(DateTime* out) {
    if (out == nullptr) return -1;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) return -1;
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    return 0;
}

}  // namespace kit
