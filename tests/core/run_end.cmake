# A run's end line, pieces and idle state against the card's motion, in
# virtual time on the lockstep rig with the real run log; the EEPROM stays
# closed, screens, USB and the work list are recording fakes.
include(${CMAKE_CURRENT_LIST_DIR}/lockstep_run_modules.cmake)

cnc_lockstep_run_test(run_end_test ${CMAKE_CURRENT_LIST_DIR}/run_end_test.cpp)
