cnc_test(NAME main_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_screen_test.cpp
  MODULES platform_files scrprod_main_state scrprod_main_dialog scrprod_main_screen scrprod_main_page_keys scrprod_main_pass scrprod_main_display scrprod_main_update
          ui_simview planner_geometry machine_machine_state interp_lang_texts interp_listing platform_lcd platform_paths platform_shell
          ${CNC_KIT_MODULES}
  FAKES fake_main_softkeys fake_popup fake_manual_move fake_station_program fake_machine_keys fake_homing fake_control_loop fake_io_outputs fake_main_loop fake_run_log fake_fb_port fake_param_table fake_softkeys fake_encoder_count fake_axis_regs fake_jog_moves
        fake_main_pages fake_param_pages fake_probing fake_main_handlers fake_main_overrides fake_teach fake_work_list fake_main_panels fake_main_focus fake_history fake_app_main fake_jog fake_alarm
  LIBS kittest)

cnc_test(NAME main_overrides_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_overrides_test.cpp
  MODULES platform_files scrprod_main_state scrprod_main_overrides scrprod_main_dialog scrprod_main_screen scrprod_main_page_keys scrprod_main_pass scrprod_main_display scrprod_main_update
          ui_simview planner_geometry machine_machine_state interp_lang_texts interp_listing platform_lcd
          platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_main_softkeys fake_manual_move fake_station_program fake_machine_keys fake_control_loop fake_main_loop fake_run_log fake_fb_port fake_param_table fake_softkeys fake_encoder_count fake_axis_regs fake_jog_moves
        fake_main_pages fake_param_pages fake_probing fake_main_handlers fake_card_periods fake_io_outputs fake_status_poll fake_popup fake_teach fake_history
        fake_other_screens fake_work_list fake_main_panels fake_main_focus fake_app_main fake_jog fake_alarm
  LIBS kittest)

# Focus, activation, value entry and choices on the kit, with the real
# pop-ups, key handler and main-loop pass; the machine core and the pages of
# later Parts are recording fakes.
cnc_test(NAME main_focus_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_focus_test.cpp ${CMAKE_CURRENT_LIST_DIR}/main_values_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/main_activate_test.cpp
  MODULES scrprod_main_state scrprod_main_dialog scrprod_main_screen scrprod_main_page_keys scrprod_main_pass scrprod_main_display scrprod_main_update scrprod_main_overrides
          scrprod_main_focus scrprod_main_activate scrprod_main_values scrprod_main_choices
          ui_popup ui_popup_choice ui_popup_input ui_popup_editor ui_keypad ui_key_commands ui_machine_keys
          ui_main_loop ui_kitport ui_simview planner_geometry machine_machine_state machine_machine_status machine_msg_ring
          machine_param_table interp_lang_texts interp_listing platform_lcd platform_paths platform_shell
          platform_files platform_fmt platform_clock scrmgmt_file_ops scrmgmt_file_manager scrmgmt_file_rows scrmgmt_file_listing
          scrmgmt_share_mount ${CNC_KIT_MODULES}
  FAKES fake_main_softkeys fake_fb_port fake_encoder_count fake_status_poll fake_card_periods fake_io_outputs fake_softkeys
        fake_app_main fake_jog fake_jog_moves fake_manual_move fake_run_log fake_eeprom fake_axis_regs
        fake_main_pages fake_param_pages fake_probing fake_other_screens fake_mdi_slots fake_input_start virtual_clock fake_softkey_actions fake_teach
        fake_alarm fake_block_state fake_serial fake_scanner fake_main_panels fake_history
        fake_param_exchange fake_param_push fake_screenshot fake_program_editor fake_parser
        fake_breakpoints fake_motion_device fake_plan_para fake_usb_disk fake_station_program fake_work_list
        fake_control_loop fake_stream_thread fake_code_reader fake_offsets fake_macro_vars fake_net_status
  LIBS kittest)
