# The message and trail-teach screens on the window kit with the real message
# ring; the screen switch and the encoder count are recording fakes.
cnc_test(NAME message_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_screen_test.cpp
  MODULES scrmgmt_message_screen scrmgmt_list_select machine_msg_ring interp_lang_texts platform_fmt platform_lcd platform_paths
          platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_app_main fake_encoder_count
  LIBS kittest
  LABELS threaded)

cnc_test(NAME trail_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trail_screen_test.cpp
  MODULES scrmgmt_trail_screen platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_app_main
  LIBS kittest)

# The system screen with its menus' modules; the pop-ups and the screen switch
# are recording fakes.
set(CNC_SYSTEM_SCREEN_MODULES scrmgmt_system_screen scrmgmt_system_pass scrmgmt_network_settings scrmgmt_date_backup
    scrmgmt_access_levels scrmgmt_file_ops scrmgmt_share_mount scrmgmt_file_manager scrmgmt_file_rows scrmgmt_file_listing
    machine_machine_state machine_msg_ring interp_lang_texts platform_files platform_fmt platform_lcd
    platform_paths platform_shell ${CNC_KIT_MODULES})
set(CNC_SYSTEM_SCREEN_FAKES fake_system_softkeys fake_fb_port fake_popup fake_popup_input fake_popup_choice fake_softkeys
    fake_app_main fake_encoder_count fake_usb_disk fake_jog fake_eeprom fake_eeprom_image fake_factory_passwords
    fake_param_table
    virtual_clock)

# Information rows against scripted interface queries.
cnc_test(NAME system_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_screen_test.cpp
  MODULES ${CNC_SYSTEM_SCREEN_MODULES}
  FAKES ${CNC_SYSTEM_SCREEN_FAKES} fake_net_status
  LIBS kittest)

# Network settings, Wi-Fi, date and time, backup and the command file on
# sandbox files with the real shell helper and network status.
cnc_test(NAME system_settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/system_settings_test.cpp
  MODULES platform_files ${CNC_SYSTEM_SCREEN_MODULES} periph_net_status
  FAKES ${CNC_SYSTEM_SCREEN_FAKES}
  LIBS kittest)
