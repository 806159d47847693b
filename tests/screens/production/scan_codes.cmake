# Scanned codes through the real program selection and, end to end, the
# serial receiver on the sandbox's pty.
cnc_test(NAME scan_codes_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scan_codes_test.cpp
  MODULES scrprod_main_state scrprod_scan_codes scrprod_mdi_slots scrprod_main_update scrmgmt_file_listing scrmgmt_file_manager
          machine_run_log machine_machine_state machine_msg_ring interp_lang_texts periph_serial
          platform_pty_ports platform_threads platform_files platform_paths platform_shell platform_fmt platform_clock
  FAKES fake_param_table fake_jog fake_eeprom fake_usb_disk fake_softkeys fake_encoder_count fake_main_focus
        fake_keypad fake_popup fake_app_main fake_param_pages fake_main_handlers fake_teach fake_history
        fake_work_list fake_main_panels fake_main_overrides fake_alarm
  LABELS threaded)
