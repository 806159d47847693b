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
