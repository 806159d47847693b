cnc_test(NAME mdi_slots_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mdi_slots_test.cpp
  MODULES scrprod_main_state scrprod_mdi_slots scrprod_main_update scrmgmt_file_manager scrmgmt_file_listing machine_machine_state machine_msg_ring interp_lang_texts platform_files
          platform_paths platform_shell platform_fmt platform_clock
  FAKES fake_param_table fake_encoder_count fake_main_focus fake_keypad fake_popup fake_run_log fake_usb_disk
        fake_app_main fake_main_pages fake_param_pages fake_main_handlers fake_teach fake_history fake_work_list fake_main_panels fake_main_overrides)

cnc_test(NAME mdi_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mdi_run_test.cpp
  MODULES scrprod_main_state scrprod_mdi_slots machine_run_log machine_machine_state machine_msg_ring interp_lang_texts
          scrmgmt_file_manager scrmgmt_file_listing platform_files platform_paths platform_shell platform_fmt
          platform_clock
  FAKES fake_param_table fake_jog fake_eeprom fake_usb_disk fake_softkeys fake_main_screen fake_encoder_count
        fake_main_focus fake_keypad fake_popup fake_app_main fake_alarm
  LABELS threaded)
