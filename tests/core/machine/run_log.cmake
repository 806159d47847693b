# Run bookkeeping with the message ring and language texts; EEPROM, screens,
# jog and USB words are fakes, time is virtual.
cnc_test(NAME run_log_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_log_test.cpp
  MODULES machine_run_log machine_msg_ring machine_machine_state interp_lang_texts platform_files platform_paths
          platform_shell platform_fmt
  FAKES virtual_clock fake_param_table fake_eeprom fake_jog fake_usb_disk fake_softkeys fake_main_screen
        fake_app_main fake_alarm)
