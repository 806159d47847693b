cnc_test(NAME alarm_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alarm_test.cpp
  MODULES machine_alarm machine_msg_ring machine_machine_state interp_lang_texts platform_fmt platform_paths
          platform_files platform_shell
  FAKES fake_app_main fake_axis_regs fake_control_loop fake_eeprom fake_io_outputs)

# The alarm module from several threads at once: the idle reset and an
# alarm's end against a stop raised meanwhile (also run under ThreadSanitizer).
cnc_test(NAME alarm_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alarm_threaded_test.cpp
  MODULES machine_alarm machine_msg_ring machine_machine_state interp_lang_texts platform_fmt platform_paths
          platform_files platform_shell
  FAKES fake_app_main fake_axis_regs fake_control_loop fake_eeprom fake_io_outputs
  LABELS threaded)
