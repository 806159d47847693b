cnc_test(NAME planner_seg_queue_test
  BUNDLE seg_queue_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/seg_queue_test.cpp
  MODULES planner_seg_queue machine_machine_state
  FAKES fake_plan_para virtual_clock)
cnc_test(NAME planner_seg_queue_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/seg_queue_threaded_test.cpp
  MODULES planner_seg_queue machine_machine_state
  FAKES fake_plan_para virtual_clock
  LABELS threaded)
