cnc_test(NAME planner_speed_profile_test
  BUNDLE seg_queue_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/speed_profile_test.cpp
  MODULES planner_speed_profile planner_seg_queue machine_machine_state
  FAKES fake_plan_para virtual_clock)
