// The system's file times as the program counts them: 100-nanosecond ticks since 1 January 1601.
#pragma once

#include <windows.h>

#include <cstdint>

// The ticks of a FILETIME; one beyond the range of a signed 64-bit count (no real date has one)
// as the largest count.
inline std::int64_t TicksOf(const FILETIME& time) {
    const std::uint64_t ticks = (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return ticks > std::uint64_t(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(ticks);
}
