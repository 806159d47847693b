# The management screens on the window kit; the screen switch is a recording
# fake.
cnc_test(NAME trail_screen_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/trail_screen_test.cpp
  MODULES scrmgmt_trail_screen platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_app_main
  LIBS kittest)
