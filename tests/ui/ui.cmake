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

# The view behind the whole pipeline: the virtual rig with the real view (and
# the kit's memory devices) in place of the simview fake.
include(${CMAKE_SOURCE_DIR}/tests/support/virtual_rig.cmake)
set(CNC_SIMVIEW_RIG_FAKES ${CNC_VIRTUAL_RIG_FAKES})
list(REMOVE_ITEM CNC_SIMVIEW_RIG_FAKES fake_simview)
cnc_test(NAME simview_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/simview_run_test.cpp
  OBJECTS ${CNC_VIRTUAL_RIG_OBJECTS}
  MODULES ${CNC_VIRTUAL_RIG_MODULES} ui_simview ${CNC_KIT_MODULES}
  FAKES ${CNC_SIMVIEW_RIG_FAKES}
  LABELS threaded)
target_compile_definitions(simview_run_test PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
