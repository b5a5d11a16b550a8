# Fuzz target of the FTP reply reader (bytes of the control connection).
# Built with g++ it is a small program: it reads the files named on its command line, or, without
# any, runs a bounded seeded run of generated replies, registered as a test whose report the test
# runner counts. With VARNOLET_LIBFUZZER (clang, see list_parsers.cmake) it is a libFuzzer program.
option(VARNOLET_LIBFUZZER "Build the fuzz targets as libFuzzer programs (clang only)" OFF)

add_executable(fuzz-ftp-replies ${CMAKE_CURRENT_SOURCE_DIR}/ftp_replies_fuzz.cpp)
target_link_libraries(fuzz-ftp-replies PRIVATE varnolet_core)
if(VARNOLET_LIBFUZZER)
  target_compile_definitions(fuzz-ftp-replies PRIVATE VARNOLET_LIBFUZZER)
  target_link_options(fuzz-ftp-replies PRIVATE -fsanitize=fuzzer)
else()
  add_test(NAME fuzz_ftp_replies
           COMMAND fuzz-ftp-replies --gtest_output=xml:test-results/fuzz_ftp_replies.xml
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
