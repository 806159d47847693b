# A move the segment generator refuses, on the whole pipeline in virtual time
# on the lockstep rig: the real alarm reporter, message ring and simulated
# card; screens, USB and the work list are recording fakes.
include(${CMAKE_CURRENT_LIST_DIR}/../lockstep_run_modules.cmake)

cnc_test(NAME generator_stop_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/generator_stop_test.cpp
  OBJECTS testobj_virtual_rig tool_nand_table
  MODULES ${CNC_LOCKSTEP_RUN_MODULES}
  FAKES ${CNC_LOCKSTEP_RUN_FAKES}
  LABELS threaded)
target_compile_definitions(generator_stop_test PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
