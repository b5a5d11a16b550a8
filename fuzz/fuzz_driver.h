// The g++ driver of a fuzz target (the libFuzzer build has its own). It feeds the target's entry
// point the files named on its command line or, without any, the target's seeds and then a bounded
// and reproducible run of mutated seeds; it then writes a one-test report in the form of
// GoogleTest's, which the test runner counts. A finding aborts the program before the report.
//
//   fuzz-NAME [--inputs=N] [--gtest_output=xml:REPORT] [FILE...]
//   fuzz-NAME --write-seeds=FOLDER     the seeds as files: a starting corpus for the libFuzzer build
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

struct Target {
    const char* program;               // the program's name, in its messages
    const char* suite;                 // the test suite's name in the report
    std::vector<std::string> seeds;    // small realistic inputs
    std::vector<std::string> tokens;   // pieces the mutations put in: separators, keywords, edge numbers
    std::size_t inputs;                // mutated inputs of the default run
};

// Seeds changed by one to four mutations, the same ones on every run for a given number.
class Mutator {
public:
    Mutator(const Target& target, std::uint64_t number) : target_(target), random_(number) {}

    std::string Input() {
        std::string input = Pick(target_.seeds);
        const std::size_t count = 1 + Below(4);
        for (std::size_t i = 0; i < count; ++i) Mutate(input);
        return input;
    }

private:
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random_() % n); }
    const std::string& Pick(const std::vector<std::string>& texts) { return texts[Below(texts.size())]; }
    char AnyByte() { return static_cast<char>(Below(256)); }

    void Mutate(std::string& input) {
        const std::size_t at = Below(input.size() + 1);
        switch (Below(7)) {
            case 0:
                if (at < input.size()) input[at] = AnyByte();
                break;
            case 1: input.insert(at, 1, AnyByte()); break;
            case 2: input.erase(at, 1 + Below(4)); break;
            case 3: input.insert(at, input.substr(at, 1 + Below(12))); break;
            case 4: input.insert(at, Pick(target_.tokens)); break;
            case 5: input.replace(at, Below(8), Pick(target_.tokens)); break;
            default: {   // the start of this input with the end of another
                const std::string& other = Pick(target_.seeds);
                input = input.substr(0, at) + other.substr(Below(other.size() + 1));
                break;
            }
        }
    }

    const Target& target_;
    std::mt19937_64 random_;
};

inline void Feed(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

inline std::size_t SmokeRun(const Target& target, std::size_t inputs) {
    for (const auto& seed : target.seeds) Feed(seed);
    Mutator mutator(target, 20260110);
    for (std::size_t i = 0; i < inputs; ++i) Feed(mutator.Input());
    return target.seeds.size() + inputs;
}

inline bool RunFile(const Target& target, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "%s: cannot read %s\n", target.program, path.c_str());
        return false;
    }
    Feed(std::string(std::istreambuf_iterator<char>(file), {}));
    return true;
}

inline void WriteSeeds(const Target& target, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < target.seeds.size(); ++i)
        std::ofstream(folder / ("seed-" + std::to_string(i)), std::ios::binary) << target.seeds[i];
}

inline void WriteReport(const Target& target, const std::filesystem::path& report) {
    if (report.has_parent_path()) std::filesystem::create_directories(report.parent_path());
    std::ofstream out(report);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<testsuites tests=\"1\" failures=\"0\" disabled=\"0\" errors=\"0\" name=\"AllTests\">\n"
           "  <testsuite name=\""
        << target.suite
        << "\" tests=\"1\" failures=\"0\" disabled=\"0\" skipped=\"0\" errors=\"0\">\n"
           "    <testcase name=\"SmokeRun\" status=\"run\" result=\"completed\" classname=\""
        << target.suite << "\" />\n  </testsuite>\n</testsuites>\n";
}

inline int RunDriver(int argc, char** argv, const Target& target) {
    constexpr std::string_view InputsOption = "--inputs=";
    constexpr std::string_view ReportOption = "--gtest_output=xml:";
    constexpr std::string_view SeedsOption = "--write-seeds=";
    std::size_t inputs = target.inputs;
    std::string reportPath;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument.starts_with(InputsOption)) {
            inputs = std::strtoull(argv[i] + InputsOption.size(), nullptr, 10);
        } else if (argument.starts_with(ReportOption)) {
            reportPath = argument.substr(ReportOption.size());
        } else if (argument.starts_with(SeedsOption)) {
            WriteSeeds(target, argument.substr(SeedsOption.size()));
            return 0;
        } else {
            files.emplace_back(argument);
        }
    }
    // A report left by an earlier run must not stand for this one if it aborts.
    if (!reportPath.empty()) std::filesystem::remove(reportPath);

    if (files.empty()) {
        std::printf("%s: %zu inputs read, no finding\n", target.program, SmokeRun(target, inputs));
    } else {
        for (const auto& file : files)
            if (!RunFile(target, file)) return 1;
        std::printf("%s: %zu files read, no finding\n", target.program, files.size());
    }
    if (!reportPath.empty()) WriteReport(target, reportPath);
    return 0;
}

}  // namespace fuzz
