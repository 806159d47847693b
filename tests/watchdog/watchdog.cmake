# The restart guard on canned process lists, in virtual time.
cnc_test(NAME watchdog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/watchdog_test.cpp
  MODULES watchdog_check_pid platform_paths
  FAKES fake_processes virtual_clock)

# The host's process list, the controller start and the single-instance lock,
# on real processes.
cnc_test(NAME processes_host_test
  BUNDLE screen_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/processes_host_test.cpp
  MODULES platform_processes platform_instance_lock platform_shell platform_paths platform_clock)

# The board's guard and process list are compiled (never linked) so they keep
# building.
add_library(watchdog_target_check OBJECT ${CMAKE_SOURCE_DIR}/platform/target/watchdog_main.cpp
  ${CMAKE_SOURCE_DIR}/platform/target/processes_target.cpp)
target_include_directories(watchdog_target_check PRIVATE ${CMAKE_SOURCE_DIR})
