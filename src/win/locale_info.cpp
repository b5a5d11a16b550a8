#include "win/locale_info.h"

#include <windows.h>

#include "win/text_encoding.h"

MonthNames UserMonthNames() {
    MonthNames names = FrenchMonthNames();
    for (int i = 0; i < 12; ++i) {
        wchar_t buffer[80];
        const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SMONTHNAME1 + i, buffer, 80);
        if (length > 1) names[static_cast<std::size_t>(i)] = WideToUtf8(std::wstring_view(buffer, length - 1));
    }
    return names;
}

std::int64_t CurrentUtcToLocalTicks() {
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
    auto ticks = [](const FILETIME& t) {
        return static_cast<std::int64_t>((std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return ticks(local) - ticks(utc);
}
