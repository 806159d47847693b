# The machine state's owner: the mode words, their one writer and its
# observers; the run state and pause request by name.
cnc_test(NAME machine_state_test
  BUNDLE core_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_state_test.cpp
  MODULES machine_machine_state platform_fmt)

# The status outputs' steps at explicit times, their neighbours faked.
cnc_test(NAME machine_status_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/machine_status_test.cpp
  MODULES machine_machine_status machine_machine_state platform_fmt
  FAKES fake_io_outputs fake_motion_device fake_jog fake_macro_vars fake_parser fake_alarm)
