/*
 * Asks Windows for the user's month names, name keys, clock and time-zone offsets, and turns the
 * answers into UTF-8 text, ticks and calendar fields. The functions keep no state, and the one
 * link between the offsets is that the offset at a given moment falls back on the present one. A
 * refused conversion or name lookup gives a substitute value, not an error.
 */
#include "win/locale_info.h"

#include <windows.h>

#include "win/file_time.h"
#include "win/text_encoding.h"

MonthNames UserMonthNames() {
    MonthNames names = FrenchMonthNames();
    for (int i = 0; i < 12; ++i) {
        wchar_t buffer[80];
        const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SMONTHNAME1 + i, buffer, 80);
        // The length counts the closing null: 8 means a name of 7 characters, 1 an empty name and
        // 0 a failure. In the last two cases the French name stays.
        if (length > 1) names[static_cast<std::size_t>(i)] = WideToUtf8(std::wstring_view(buffer, length - 1));
    }
    return names;
}

std::int64_t CurrentUtcToLocalTicks() {
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    if (!FileTimeToLocalFileTime(&utc, &local)) return 0;
    // Two hours ahead of UTC gives 72,000,000,000 ticks of 100 ns; west of Greenwich the result is
    // negative.
    return TicksOf(local) - TicksOf(utc);
}

std::int64_t UtcToLocalTicksAt(const LocalDateTime& localMoment) {
    SYSTEMTIME local = {};
    local.wYear = static_cast<WORD>(localMoment.year);
    local.wMonth = static_cast<WORD>(localMoment.month);
    local.wDay = static_cast<WORD>(localMoment.day);
    local.wHour = static_cast<WORD>(localMoment.hour);
    local.wMinute = static_cast<WORD>(localMoment.minute);
    local.wSecond = static_cast<WORD>(localMoment.second);
    SYSTEMTIME utc;
    FILETIME localTime, utcTime;
    // The null zone means the one now set in Windows, whose daylight-saving rules are applied to
    // the date given. A date that does not exist, such as 31 February, fails here.
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&local, &localTime) ||
        !SystemTimeToFileTime(&utc, &utcTime))
        return CurrentUtcToLocalTicks();
    return TicksOf(localTime) - TicksOf(utcTime);
}

std::int64_t UtcNowSeconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return SecondsSince1970FromTicks(TicksOf(now));
}

std::string LocaleNameKey(const std::string& name) {
    const std::wstring wide = Utf8ToWide(name);
    if (wide.empty()) return {};
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int length = static_cast<int>(wide.size());
    // One call for the usual name; a second, sized one only for a key longer than the buffer.
    char buffer[1024];
    // With LCMAP_SORTKEY the output is bytes in spite of the LPWSTR parameter, so both the room
    // given and the size returned count bytes.
    int size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.data(), length, reinterpret_cast<LPWSTR>(buffer),
                             sizeof buffer, nullptr, nullptr, 0);
    if (size > 0) return std::string(buffer, static_cast<std::size_t>(size));
    size = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.data(), length, nullptr, 0, nullptr, nullptr, 0);
    // Without a key the name stands for itself, so letter case then counts.
    if (size <= 0) return name;
    std::string key(static_cast<std::size_t>(size), '\0');
    LCMapStringEx(LOCALE_NAME_USER_DEFAULT, flags, wide.data(), length, reinterpret_cast<LPWSTR>(key.data()), size,
                  nullptr, nullptr, 0);
    return key;
}

LocalDateTime LocalNow() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}
