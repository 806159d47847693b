# A run's end line, pieces and idle state against the card's motion, in
# virtual time on the lockstep rig with the real run log; the EEPROM stays
# closed, screens, USB and the work list are recording fakes.
include(${CMAKE_CURRENT_LIST_DIR}/lockstep_run_modules.cmake)

cnc_test(NAME run_end_test
  BUNDLE virtual_rig_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_end_test.cpp
  OBJECTS testobj_virtual_rig tool_nand_table
  MODULES ${CNC_LOCKSTEP_RUN_MODULES}
  FAKES ${CNC_LOCKSTEP_RUN_FAKES}
  LABELS threaded)
