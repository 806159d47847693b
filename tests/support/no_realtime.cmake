# A test program and what it starts never get real-time scheduling.
cnc_test(NAME no_realtime_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/no_realtime_test.cpp)
# As if the developer's shell asked for real time: the test's main removes it.
set_tests_properties(no_realtime_test PROPERTIES ENVIRONMENT_MODIFICATION "CNC_REALTIME=set:1")
