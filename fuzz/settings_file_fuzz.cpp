// Fuzz target of the settings file reader. One input is the bytes of params.conf: its lines are
// split as the program splits a file it reads and applied to a few current settings. The path form
// must stay an index of the radio group or -1, change only on an integer line, and each setting
// change only when its line is there; the settings written back as the program writes them must
// read back the same.
//
// Built for libFuzzer (VARNOLET_LIBFUZZER) it is that entry point alone; built with g++ it has the
// driver of fuzz_driver.h.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "listing/listing_state.h"
#include "ui/settings_file.h"

namespace {

const DisplaySettings Currents[] = {{0, false, false, false}, {3, true, true, true}, {-1, true, false, true}};

void Require(bool condition, const char* what, std::string_view text) {
    fuzz::Require(condition, "fuzz-settings-file", what, text);
}

// The text of a file as the program reads it, but for the code page: after a UTF-8 byte-order mark
// the bytes are UTF-8, and any other bytes are taken as they are (the ANSI conversion is Windows').
std::string_view FileText(std::string_view bytes) {
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(ByteOrderMark)) bytes.remove_prefix(ByteOrderMark.size());
    return bytes;
}

// Spaces, at most one sign, then decimal digits.
bool IsIntegerText(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    if (text.starts_with('+') || text.starts_with('-')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The file's text as the program writes it: each line ended by CR LF.
std::string WrittenText(const StringList& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

void CheckRestored(const StringList& lines, const DisplaySettings& current, std::string_view text) {
    const DisplaySettings restored = RestoreSettings(lines, current);
    Require(restored.pathForm >= -1 && restored.pathForm <= 3, "a path form out of range", text);
    Require(restored.pathForm == current.pathForm || IsIntegerText(lines.at(0)),
            "the path form taken from a line that is no integer", text);
    Require(lines.size() > 1 || restored.dates == current.dates, "the dates set without their line", text);
    Require(lines.size() > 2 || restored.hideExtensions == current.hideExtensions,
            "the extensions set without their line", text);
    Require(lines.size() > 3 || restored.forwardSlashes == current.forwardSlashes,
            "the slashes set without their line", text);
    if (lines.size() > 4) {
        const StringList firstFour(lines.begin(), lines.begin() + 4);
        Require(RestoreSettings(firstFour, current) == restored, "a line after the fourth counted", text);
    }
    for (const DisplaySettings& other : Currents)
        Require(RestoreSettings(SplitTextLines(WrittenText(SettingsFileLines(restored))), other) == restored,
                "the settings written do not read back the same", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const StringList lines = SplitTextLines(FileText(bytes));
    for (const DisplaySettings& current : Currents) CheckRestored(lines, current, bytes);
    return 0;
}

#ifndef VARNOLET_LIBFUZZER

#include "fuzz_driver.h"

int main(int argc, char** argv) {
    using namespace std::string_literals;
    const fuzz::Target target{
        "fuzz-settings-file",
        "FuzzSettingsFile",
        {
            "0\r\nNo Dates\r\nExtensions\r\nwindows\r\n",
            "3\r\nDates\r\nNo Extensions\r\nunix\r\n",
            "-1\r\nDates\r\nExtensions\r\nunix\r\n",
            "\xEF\xBB\xBF" "2\r\nDates\r\n",
            " 7\nNo Dates\nNo Extensions\nwindows\nen trop\n",
            "+1\rDates\rExtensions\runix",
            "deux\r\nDates\r\n\r\nunix\r\n",
            "99999999999999999999\r\n-9223372036854775808\r\n",
            "1\r\nDates\0\r\nunix\r\n"s,
            "+-1\rDate+ses\r\nNo Extensions\r\nunix\r\n",   // two signs: no integer
        },
        {"\r\n", "\n", "\r", "\0"s, " ", "+", "-", "0", "3", "4", "-2", "2147483648", "4294967296",
         "9223372036854775807", "9223372036854775808", "-9223372036854775809", "0x1", "$1", "Dates", "No Dates",
         "Extensions", "No Extensions", "unix", "windows", "\xEF\xBB\xBF"},
        6000,
    };
    return fuzz::RunDriver(argc, argv, target);
}

#endif
