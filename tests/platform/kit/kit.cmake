cnc_test(NAME kit_draw_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_draw_test.cpp ${CMAKE_CURRENT_LIST_DIR}/kit_text_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/kit_bmp_test.cpp
  MODULES platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES} kit_test_fonts
  FAKES fake_fb_port
  LIBS kittest)

cnc_test(NAME kit_threads_test
  BUNDLE kit_threaded_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_threads_test.cpp
  MODULES platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port
  LIBS kittest
  LABELS threaded)

cnc_test(NAME kit_edit_model_test
  BUNDLE platform_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_edit_model_test.cpp
  MODULES ${CNC_KIT_MODULES})

cnc_test(NAME kit_edit_widgets_test
  BUNDLE kit_fb_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_edit_widgets_test.cpp
  MODULES platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES} kit_test_fonts
  FAKES fake_fb_port
  LIBS kittest)
