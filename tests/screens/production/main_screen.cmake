cnc_test(NAME main_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_screen_test.cpp
  MODULES scrprod_main_dialog scrprod_main_screen scrprod_main_display scrprod_main_update
          ui_simview planner_geometry machine_machine_state interp_lang_texts interp_listing platform_lcd platform_paths platform_shell
          ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_param_table fake_softkeys fake_encoder_count fake_axis_regs fake_jog_moves
        fake_main_pages fake_main_overrides
  LIBS kittest)

cnc_test(NAME main_overrides_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/main_overrides_test.cpp
  MODULES scrprod_main_overrides scrprod_main_dialog scrprod_main_screen scrprod_main_display scrprod_main_update
          ui_simview planner_geometry machine_machine_state interp_lang_texts interp_listing platform_lcd
          platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_param_table fake_softkeys fake_encoder_count fake_axis_regs fake_jog_moves
        fake_main_pages fake_card_periods
  LIBS kittest)
