# Power failures swept across a run in virtual time: the lockstep rig with
# the real EEPROM, breakpoints, resume, run bookkeeping and positioning moves
# on the simulated card's distance moves; screens, USB and the work list
# stay recording fakes.
include(${CMAKE_CURRENT_LIST_DIR}/lockstep_run_modules.cmake)

cnc_lockstep_run_test(power_fail_sweep_test ${CMAKE_CURRENT_LIST_DIR}/power_fail_sweep_test.cpp)
