cnc_test(NAME planner_geometry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/geometry_test.cpp
  MODULES planner_geometry core_machine_state)
