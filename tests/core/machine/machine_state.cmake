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

# The run's owner: every run event from every run state and mode, the order
# of its writes, the runs it starts and the stop's release.
cnc_test(NAME run_owner_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_owner_test.cpp
  MODULES machine_run_owner machine_machine_state platform_fmt
  FAKES fake_eeprom)
