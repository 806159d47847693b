# Scanner and parser of the G-code dialect, with the executor's group tables
# and word store; their neighbours (index, jumps and calls, executor, variable
# store, alarms, language loader) are recording fakes.
set(GCODE_READ_MODULES platform_files interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts interp_parser interp_modal_groups interp_error_report
    machine_machine_state platform_paths platform_fmt platform_shell)
set(GCODE_READ_FAKES fake_alarm fake_lang_file fake_usb_disk fake_prog_index fake_jumps_calls
    fake_executor fake_macro_vars fake_run_thread fake_plan_para fake_param_table)

cnc_test(NAME gcode_scanner_test
  BUNDLE gcode_read_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gcode_scanner_test.cpp
  MODULES ${GCODE_READ_MODULES}
  FAKES ${GCODE_READ_FAKES})

cnc_test(NAME gcode_parser_test
  BUNDLE gcode_read_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/gcode_parser_test.cpp
  MODULES ${GCODE_READ_MODULES}
  FAKES ${GCODE_READ_FAKES})
