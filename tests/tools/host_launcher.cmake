cnc_test(NAME run_report_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_report_test.cpp
  OBJECTS tool_run_report tool_toolpath_plot
  MODULES platform_paths platform_shell)

# Runs the built controller as its user does.
cnc_test(NAME host_launcher_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_launcher_test.cpp
  MODULES platform_clock
  LABELS launcher)
add_dependencies(host_launcher_test parse)
target_compile_definitions(host_launcher_test PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           CNC_PARSE_PATH="$<TARGET_FILE:parse>")
