# The batch runner killed at several points and started again on the same
# sandbox (a child process on a pseudo terminal).
# Its two cases, over a minute each on two cores, are two entries that run
# side by side.
cnc_test(NAME kill_restart_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kill_restart_test.cpp
  OBJECTS tool_nand_table
  MODULES platform_files platform_paths platform_shell
  ENTRIES kill_restart_run_test=KillRestartTest.KillsDuringStartUpAndRunAndAfterTheEnd
          kill_restart_install_test=KillRestartTest.AnInstallCutOffBeforeTheCoordinatesIsCompleted
          kill_restart_leftovers_test=KillRestartTest.NoTemporaryFileOutlivesTheNextStartUp)
target_compile_definitions(kill_restart_test PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  CNC_PARSE_BINARY="$<TARGET_FILE:parse_batch>")
add_dependencies(kill_restart_test parse_batch)
