# The simulated card's counters kept across the controller's processes.
cnc_test(NAME sim_keep_test
  BUNDLE platform_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_keep_test.cpp
  MODULES platform_sim_keep platform_sim_card platform_motion_port_sim platform_paths platform_shell platform_clock)
