cnc_test(NAME platform_test
  BUNDLE platform_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/paths_shell_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fmt_convert_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/files_threads_test.cpp ${CMAKE_CURRENT_LIST_DIR}/files_open_test.cpp
  MODULES platform_paths platform_shell platform_fmt platform_files platform_threads platform_clock)

# The controller's exit and the hook a batch program hears it by.
cnc_test(NAME app_exit_test
  BUNDLE platform_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/app_exit_test.cpp
  MODULES platform_app_exit)
