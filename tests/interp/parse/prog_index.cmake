# Program index and language files over the real scanner (and, for the index
# passes, the real parser); alarms, jumps, the executor, variables, the run
# thread, the planner record and the parameter table are fakes.
cnc_test(NAME prog_index_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prog_index_test.cpp
  MODULES interp_prog_index interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts interp_parser interp_modal_groups interp_error_report
          machine_machine_state platform_paths platform_fmt platform_shell platform_files
  FAKES fake_alarm fake_lang_file fake_usb_disk fake_jumps_calls fake_executor fake_macro_vars fake_run_thread
        fake_plan_para fake_param_table
  LABELS threaded)

cnc_test(NAME lang_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lang_file_test.cpp
  MODULES interp_lang_file interp_lang_texts interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts interp_error_report
          machine_machine_state platform_paths platform_fmt platform_shell platform_files
  FAKES fake_alarm fake_usb_disk fake_param_table)
