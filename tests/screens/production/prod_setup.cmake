# The production screen's set-up pages (values, probing, homing, scans) on
# the kit, with the real parameter table and files and recording fakes of
# the other neighbours.
cnc_test(NAME prod_setup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/probing_test.cpp ${CMAKE_CURRENT_LIST_DIR}/param_pages_test.cpp
  MODULES scrprod_main_state scrprod_param_pages scrprod_probing scrprod_homing
          scrprod_main_dialog scrprod_main_screen scrprod_main_page_keys scrprod_main_pass scrprod_main_display scrprod_main_update
          ui_simview planner_geometry machine_machine_state machine_param_table machine_msg_ring
          interp_lang_texts interp_listing platform_lcd platform_files platform_fmt platform_paths platform_shell
          ${CNC_KIT_MODULES}
  FAKES fake_main_softkeys fake_manual_move fake_station_program fake_machine_keys fake_control_loop fake_io_outputs fake_main_loop fake_fb_port fake_softkeys fake_encoder_count fake_axis_regs fake_jog fake_jog_moves fake_main_pages fake_main_handlers fake_teach
        fake_main_overrides fake_main_panels fake_popup fake_popup_input fake_run_log fake_prog_index fake_offsets
        fake_plan_para fake_app_main
        fake_work_list fake_history fake_main_focus fake_main_choices fake_alarm fake_eeprom
  OBJECTS tool_nand_install tool_nand_table
  LIBS kittest)

# The start-line callback and the work zero of all axes on the run harness
# (virtual time).
cnc_test(NAME setup_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_run_test.cpp
  OBJECTS testobj_run_harness testobj_harness_lockstep tool_nand_table
  MODULES platform_files scrprod_main_state scrprod_param_pages scrprod_homing ${CNC_RUN_HARNESS_MODULES} ${CNC_KIT_MODULES}
  FAKES ${CNC_RUN_HARNESS_FAKES} fake_softkeys fake_main_focus fake_probing
  LABELS threaded)

# The coordinate table and the station page by keys: the modules of the
# production key test (prod_keys.cmake).
cnc_test(NAME setup_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/setup_keys_test.cpp
  MODULES ${CNC_PROD_KEYS_MODULES}
  FAKES fake_fb_port
  LIBS kittest)
