cnc_test(NAME main_panels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_panels_test.cpp
  MODULES platform_files scrprod_main_state scrprod_main_panels scrprod_main_dialog scrprod_main_screen scrprod_main_page_keys scrprod_main_pass scrprod_main_display scrprod_main_update
          ui_simview planner_geometry machine_machine_state interp_lang_texts interp_listing platform_lcd
          platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_main_softkeys fake_popup fake_manual_move fake_station_program fake_machine_keys fake_homing fake_run_log fake_control_loop fake_io_outputs fake_main_loop fake_fb_port fake_param_table fake_softkeys fake_encoder_count fake_axis_regs fake_jog_moves
        fake_main_pages fake_param_pages fake_main_handlers fake_teach fake_history fake_work_list fake_main_overrides fake_main_focus fake_macro_vars fake_parser fake_mdi_slots fake_alarm fake_app_main fake_jog
  LIBS kittest)
