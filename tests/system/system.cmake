# The controller as ./run starts it, driven from outside (label `system`):
# the watchdog, parse.out, its framebuffer, keyboard FIFO and lock. Each
# script runs with real-time scheduling given up (tests/support/no_realtime.h)
# and with session_reaper, which ends its watchdog should the shell be killed.
if(TARGET parse)
  add_executable(system_helper ${CMAKE_CURRENT_LIST_DIR}/system_helper.cpp)
  target_link_libraries(system_helper PRIVATE kittest)
  cnc_link_modules(system_helper ${CNC_KIT_MODULES})
  add_test(NAME system_run_test
    COMMAND no_realtime_exec bash ${CMAKE_CURRENT_LIST_DIR}/system_run.sh $<TARGET_FILE:parse> $<TARGET_FILE:watchdog>
            $<TARGET_FILE:mknand> $<TARGET_FILE:system_helper> ${CMAKE_SOURCE_DIR})
  set_tests_properties(system_run_test PROPERTIES LABELS system TIMEOUT 240
    ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;CNC_SESSION_REAPER=$<TARGET_FILE:session_reaper>")
  add_test(NAME system_storage_test
    COMMAND no_realtime_exec bash ${CMAKE_CURRENT_LIST_DIR}/system_storage.sh $<TARGET_FILE:parse> $<TARGET_FILE:watchdog>
            $<TARGET_FILE:mknand> $<TARGET_FILE:system_helper> ${CMAKE_SOURCE_DIR})
  set_tests_properties(system_storage_test PROPERTIES LABELS system TIMEOUT 180
    ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;CNC_SESSION_REAPER=$<TARGET_FILE:session_reaper>")
  add_test(NAME system_outside_files_test
    COMMAND no_realtime_exec bash ${CMAKE_CURRENT_LIST_DIR}/system_outside_files.sh $<TARGET_FILE:parse> $<TARGET_FILE:watchdog>
            $<TARGET_FILE:mknand> $<TARGET_FILE:system_helper> ${CMAKE_SOURCE_DIR})
  set_tests_properties(system_outside_files_test PROPERTIES LABELS system TIMEOUT 180
    ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;CNC_SESSION_REAPER=$<TARGET_FILE:session_reaper>")
  if(TARGET fbview)
    add_test(NAME system_viewer_test
      COMMAND no_realtime_exec bash ${CMAKE_CURRENT_LIST_DIR}/system_viewer.sh $<TARGET_FILE:parse> $<TARGET_FILE:watchdog>
              $<TARGET_FILE:mknand> $<TARGET_FILE:fbview> $<TARGET_FILE:system_helper> ${CMAKE_SOURCE_DIR})
    set_tests_properties(system_viewer_test PROPERTIES LABELS "system;viewer" SKIP_RETURN_CODE 77 TIMEOUT 240
      ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;CNC_SESSION_REAPER=$<TARGET_FILE:session_reaper>")
    add_test(NAME system_headless_test
      COMMAND no_realtime_exec bash ${CMAKE_CURRENT_LIST_DIR}/system_headless.sh $<TARGET_FILE:parse> $<TARGET_FILE:watchdog>
              $<TARGET_FILE:mknand> $<TARGET_FILE:fbview> ${CMAKE_SOURCE_DIR})
    set_tests_properties(system_headless_test PROPERTIES LABELS system TIMEOUT 240
      ENVIRONMENT "CNC_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp;CNC_SESSION_REAPER=$<TARGET_FILE:session_reaper>")
  endif()
endif()
