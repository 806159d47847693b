# The machine state's owner: the mode words, their one writer and its
# observers; the run state and pause request by name.
cnc_test(NAME machine_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_state_test.cpp
  MODULES machine_machine_state platform_fmt)
