cnc_test(NAME kitport_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kitport_test.cpp
  MODULES ui_kitport ${CNC_KIT_MODULES}
  FAKES virtual_clock fake_input_start fake_encoder_count
  LABELS threaded)

cnc_test(NAME screenshot_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/screenshot_test.cpp
  MODULES ui_screenshot platform_lcd platform_files platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_usb_disk
  LIBS kittest)

cnc_test(NAME simview_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/simview_test.cpp
  MODULES ui_simview planner_geometry machine_machine_state platform_lcd platform_paths platform_shell ${CNC_KIT_MODULES}
  FAKES fake_fb_port fake_param_table
  LIBS kittest
  LABELS threaded)
