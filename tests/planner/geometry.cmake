cnc_test(NAME planner_geometry_test
  BUNDLE core_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry_test.cpp
  MODULES planner_geometry machine_machine_state)
