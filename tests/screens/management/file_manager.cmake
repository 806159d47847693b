cnc_test(NAME file_listing_test
  BUNDLE screen_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_listing_test.cpp
  MODULES scrmgmt_file_listing platform_paths platform_fmt platform_clock)

cnc_test(NAME file_ops_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_ops_test.cpp
  MODULES scrmgmt_file_ops scrmgmt_share_mount scrmgmt_file_manager scrmgmt_file_rows scrmgmt_file_listing platform_files platform_paths
          platform_shell platform_fmt platform_clock machine_msg_ring interp_lang_texts
          machine_machine_state platform_lcd ${CNC_KIT_MODULES}
  FAKES fake_popup fake_usb_disk fake_jog fake_encoder_count fake_app_main fake_net_status fake_fb_port fake_eeprom)

cnc_test(NAME editor_store_test
  BUNDLE screen_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/editor_store_test.cpp
  MODULES scrmgmt_editor_store platform_files platform_paths platform_shell platform_fmt)

cnc_test(NAME file_actions_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_actions_test.cpp
  MODULES scrmgmt_file_actions scrmgmt_file_ops scrmgmt_share_mount scrmgmt_file_manager scrmgmt_file_rows scrmgmt_file_listing platform_files
          platform_paths platform_shell platform_fmt platform_clock machine_msg_ring interp_lang_texts
          machine_machine_state periph_serial scrmgmt_list_select platform_lcd ${CNC_KIT_MODULES}
  FAKES fake_popup fake_usb_disk fake_jog fake_encoder_count fake_app_main fake_net_status fake_run_log
        fake_work_list fake_softkeys fake_main_screen fake_param_table fake_file_menu fake_fb_port fake_eeprom)

cnc_test(NAME list_select_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_select_test.cpp
  MODULES scrmgmt_list_select platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_encoder_count
  LIBS kittest)

# Screen 1 by keys: the whole program's modules but the display port, which
# the kit session's heap framebuffer replaces.
set(CNC_FILE_SCREEN_MODULES ${CNC_ALL_MODULES})
list(REMOVE_ITEM CNC_FILE_SCREEN_MODULES platform_fb_port_host)
cnc_test(NAME file_screen_test
  BUNDLE screen_key_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/file_screen_test.cpp
  MODULES ${CNC_FILE_SCREEN_MODULES}
  FAKES fake_fb_port
  LIBS kittest)
