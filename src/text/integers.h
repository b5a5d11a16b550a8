// The integer readers of the program. Each kind of text that holds a number reads it its own way;
// the names say how they differ. None of them throws: nothing means "no integer".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// An optional sign and decimal digits, nothing else (no space), within [min, max].
std::optional<std::int64_t> ReadStrictInteger(std::string_view text, std::int64_t min, std::int64_t max);

// Decimal digits only, no sign, at most max.
std::optional<std::int64_t> ReadDigits(std::string_view text, std::int64_t max);

// Leading spaces, an optional sign, then decimal digits, within 64 bits.
std::optional<std::int64_t> ReadSpacedInteger(std::string_view text);

// As the system's text-to-integer conversion reads it: leading spaces, an optional sign, then
// decimal digits, or hexadecimal digits after "$" or "0x"; within 32 bits.
std::optional<std::int32_t> ReadSystemInteger(std::string_view text);

// The value of a hexadecimal digit, in either case; -1 for any other byte.
int HexDigitValue(char c);
// The hexadecimal digit of a value of 0 to 15: "0123456789abcdef", or in capitals.
char LowerHexDigit(unsigned value);
char CapitalHexDigit(unsigned value);
