cnc_test(NAME run_report_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_report_test.cpp
  OBJECTS tool_run_report tool_toolpath_plot
  MODULES platform_paths platform_shell)

# Runs the batch runner as its user does.
cnc_test(NAME parse_batch_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/parse_batch_test.cpp
  MODULES platform_clock
  LABELS launcher)
add_dependencies(parse_batch_test parse_batch)
target_compile_definitions(parse_batch_test PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           CNC_PARSE_BATCH="$<TARGET_FILE:parse_batch>")

# Damaged and missing start-up files through the batch runner.
cnc_test(NAME startup_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/startup_files_test.cpp
  MODULES platform_clock
  LABELS launcher)
add_dependencies(startup_files_test parse_batch)
target_compile_definitions(startup_files_test PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                           CNC_PARSE_BATCH="$<TARGET_FILE:parse_batch>")
