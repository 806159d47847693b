# A move the segment generator refuses, on the whole pipeline in virtual time
# on the lockstep rig: the real alarm reporter, message ring and simulated
# card; screens, USB and the work list are recording fakes.
include(${CMAKE_CURRENT_LIST_DIR}/../lockstep_run_modules.cmake)

cnc_lockstep_run_test(generator_stop_test ${CMAKE_CURRENT_LIST_DIR}/generator_stop_test.cpp)
