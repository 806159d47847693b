cnc_test(NAME teach_program_test
  BUNDLE screen_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/teach_program_test.cpp
  MODULES scrprod_teach_program machine_list_util machine_list_alloc platform_files platform_paths platform_shell)

cnc_test(NAME teach_gcode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/teach_gcode_test.cpp
  MODULES scrprod_teach_gcode scrprod_teach_program machine_list_util machine_list_alloc platform_files
          platform_paths platform_shell
  FAKES fake_probing fake_popup)

cnc_test(NAME station_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/station_program_test.cpp
  MODULES scrprod_station_program platform_files platform_paths platform_shell
  FAKES fake_param_table fake_popup)

# The pop-up kit on the test fonts (as the pop-up tests link it).
set(TEACH_POPUP_KIT_MODULES ${CNC_KIT_MODULES})
list(REMOVE_ITEM TEACH_POPUP_KIT_MODULES kit_fonts)

cnc_test(NAME teach_in_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/teach_in_test.cpp
  MODULES scrprod_teach_in ui_popup ui_popup_choice ui_popup_input ui_popup_editor ui_keypad planner_geometry
          machine_machine_state platform_lcd platform_paths platform_shell ${TEACH_POPUP_KIT_MODULES} kit_test_fonts
  FAKES fake_core_popups fake_kit_fonts fake_app_main fake_file_manager fake_fb_port fake_param_table fake_softkeys
        fake_usb_disk
  LIBS kittest)

# Generated programs on the run harness (virtual time): interpreter,
# planner, streaming, control loop and simulated card are real.
cnc_test(NAME teach_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/teach_run_test.cpp
  OBJECTS testobj_run_harness testobj_harness_lockstep tool_nand_table
  MODULES platform_files scrprod_teach_gcode scrprod_teach_program scrprod_station_program machine_list_util machine_list_alloc
          ${CNC_RUN_HARNESS_MODULES}
  FAKES ${CNC_RUN_HARNESS_FAKES} fake_probing
  LABELS threaded)

cnc_test(NAME teach_panel_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/teach_panel_test.cpp
  MODULES scrprod_main_state scrprod_teach_files scrprod_teach_panel scrprod_teach_program scrprod_teach_gcode machine_list_util
          machine_list_alloc scrprod_main_dialog scrprod_main_screen scrprod_main_page_keys scrprod_main_pass scrprod_main_display scrprod_main_update
          ui_simview planner_geometry machine_machine_state interp_lang_texts interp_listing platform_lcd
          platform_files platform_fmt platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_main_softkeys fake_manual_move fake_station_program fake_machine_keys fake_homing fake_control_loop fake_io_outputs fake_main_loop fake_run_log fake_fb_port fake_param_table fake_softkeys fake_encoder_count fake_axis_regs fake_jog_moves
        fake_main_pages fake_param_pages fake_main_handlers fake_main_overrides fake_popup fake_popup_input fake_probing fake_main_panels fake_work_list fake_history fake_main_focus fake_app_main fake_jog fake_alarm
  LIBS kittest)
