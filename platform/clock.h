#pragma once

#include <chrono>
#include <cstdint>

namespace tarvolin {

// The system clock in milliseconds since 1970 UTC.
inline std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace tarvolin
