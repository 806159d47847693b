# Power failures swept across a run in virtual time: the lockstep rig with
# the real EEPROM, breakpoints, resume, run bookkeeping and positioning moves
# on the simulated card's distance moves; screens, USB and the work list
# stay recording fakes.
include(${CMAKE_CURRENT_LIST_DIR}/lockstep_run_modules.cmake)

cnc_test(NAME power_fail_sweep_test
  BUNDLE virtual_rig_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/power_fail_sweep_test.cpp
  OBJECTS testobj_virtual_rig tool_nand_table
  MODULES ${CNC_LOCKSTEP_RUN_MODULES}
  FAKES ${CNC_LOCKSTEP_RUN_FAKES}
  LABELS threaded)
