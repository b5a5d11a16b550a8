# The FTP reply reader under random replies: a libFuzzer target with a driver of its own for g++,
# run by the tests as a bounded, seeded run that leaves its result where tools/test counts it.
add_executable(fuzz-ftp-replies ${CMAKE_CURRENT_LIST_DIR}/ftp_replies_fuzz.cpp)
target_link_libraries(fuzz-ftp-replies PRIVATE varnolet_core)
add_test(NAME fuzz_ftp_replies
         COMMAND fuzz-ftp-replies --gtest_output=xml:test-results/fuzz_ftp_replies.xml
         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
