# The exit a test program gives ctest: skipped, failed, passed, ran nothing.
cnc_test(NAME test_exit_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_exit_test.cpp)
