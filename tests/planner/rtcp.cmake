# Tool-centre-point state, transforms, arms and the walk.
set(RTCP_TEST_MODULES planner_rtcp_state planner_rtcp_transform planner_rtcp_arms machine_machine_state)

cnc_test(NAME rtcp_transform_test
  BUNDLE rtcp_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtcp_transform_test.cpp ${CMAKE_CURRENT_LIST_DIR}/rtcp_arms_test.cpp
  MODULES ${RTCP_TEST_MODULES}
  FAKES fake_plan_para fake_param_table fake_seg_plan)

cnc_test(NAME rtcp_walk_test
  BUNDLE rtcp_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtcp_walk_test.cpp
  MODULES ${RTCP_TEST_MODULES}
  FAKES fake_plan_para fake_param_table fake_seg_plan)

cnc_test(NAME rtcp_state_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtcp_state_test.cpp
  MODULES planner_rtcp_state planner_rtcp_mode machine_machine_state platform_paths platform_shell platform_files
  FAKES fake_plan_para fake_offsets fake_motion_prep fake_usb_disk)

# The marker file against the GUI's USB check on another thread.
cnc_test(NAME rtcp_usb_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rtcp_usb_threaded_test.cpp
  MODULES planner_rtcp_mode planner_rtcp_state periph_usb_disk machine_machine_state
          platform_paths platform_shell platform_files platform_fmt
  FAKES fake_plan_para fake_offsets fake_motion_prep fake_breakpoints fake_io_outputs fake_alarm fake_file_manager fake_eeprom
  LABELS threaded)
