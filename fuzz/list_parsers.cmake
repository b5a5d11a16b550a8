# Fuzz target of the FTP listing-line parsers.
# Built with g++ it is a small program: it reads the files named on its command line, or, without
# any, runs a bounded smoke fuzz of mutated server lines, registered as a test. For a libFuzzer build:
#   cmake -S . -B build/libfuzzer -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
#         -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DVARNOLET_LIBFUZZER=ON
#   cmake --build build/libfuzzer --target fuzz-list-parsers
option(VARNOLET_LIBFUZZER "Build the fuzz targets as libFuzzer programs (clang only)" OFF)

add_executable(fuzz-list-parsers ${CMAKE_CURRENT_SOURCE_DIR}/list_parsers_fuzz.cpp)
target_link_libraries(fuzz-list-parsers PRIVATE varnolet_core)
if(VARNOLET_LIBFUZZER)
  target_compile_definitions(fuzz-list-parsers PRIVATE VARNOLET_LIBFUZZER)
  target_link_options(fuzz-list-parsers PRIVATE -fsanitize=fuzzer)
else()
  add_test(NAME fuzz_list_parsers
           COMMAND fuzz-list-parsers --gtest_output=xml:test-results/fuzz_list_parsers.xml
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
