// exit_code_child: stands in for varnolet-cli in the tests of the nightly script, and ends with the
// code that its environment names for the command of its first argument: VARNOLET_TEST_CODE_INVENTAIRE
// for --inventaire, VARNOLET_TEST_CODE_COMPARER otherwise, in decimal (-1073741510 is 0xC000013A,
// the code of a process stopped by Ctrl-C). It writes nothing.
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) return 99;
    const char* code =
        std::getenv(std::strcmp(argv[1], "--inventaire") == 0 ? "VARNOLET_TEST_CODE_INVENTAIRE" : "VARNOLET_TEST_CODE_COMPARER");
    return code ? static_cast<int>(std::strtol(code, nullptr, 10)) : 99;
}
