/*
 * Fills a broken-down time from SOURCE_DATE_EPOCH when strtoll reads that text to its end as a
 * non-negative number; an empty, malformed, negative or overflowing value falls back to local
 * time.
 */
#include "common/hostclock.h"

#include <cerrno>
#include <cstdlib>

namespace kv {

std::tm host_now() {
    std::tm out{};
    if (const char* sde = std::getenv("SOURCE_DATE_EPOCH"); sde && *sde) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(sde, &end, 10);
        if (errno == 0 && end && *end == '\0' && v >= 0) {
            const std::time_t t = static_cast<std::time_t>(v);
            gmtime_r(&t, &out);
            return out;
        }
    }
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &out);
    return out;
}

}  // namespace kv
