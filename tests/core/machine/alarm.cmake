cnc_test(NAME alarm_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/alarm_test.cpp
  MODULES machine_alarm machine_msg_ring machine_machine_state interp_lang_texts platform_fmt platform_paths
          platform_files platform_shell
  FAKES fake_app_main fake_axis_regs fake_control_loop fake_eeprom fake_io_outputs)
