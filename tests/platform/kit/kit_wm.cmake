# The window manager, dialogs and widgets on the heap framebuffer.
cnc_test(NAME kit_keys_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_keys_test.cpp
  MODULES ui_kitport platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port virtual_clock fake_input_start fake_encoder_count
  LIBS kittest
  LABELS threaded)

cnc_test(NAME kit_wm_test
  BUNDLE kit_fb_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_wm_test.cpp
  MODULES platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES} kit_test_fonts
  FAKES fake_fb_port
  LIBS kittest)

cnc_test(NAME kit_dialog_test
  BUNDLE kit_threaded_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_dialog_test.cpp
  MODULES platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES} kit_test_fonts
  FAKES fake_fb_port
  LIBS kittest
  LABELS threaded)

cnc_test(NAME kit_gallery_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_gallery_test.cpp
  OBJECTS tool_kitdemo_gallery
  MODULES platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES} kit_test_fonts
  FAKES fake_fb_port
  LIBS kittest)
