# A test program and what it starts never get real-time scheduling.
cnc_test(NAME no_realtime_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/no_realtime_test.cpp)
