# Program runs: the run entry, executor, jumps and calls with the real parser,
# scanner and index; the block pipeline, planner, motion, outputs, view and
# variables are recording fakes.
set(RUN_MODULES interp_run_thread interp_run_file interp_executor interp_jumps_calls interp_parser
    interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts interp_prog_index interp_modal_groups interp_error_report interp_block_state
    interp_offsets interp_lang_texts machine_msg_ring machine_machine_state planner_seg_queue
    platform_files platform_paths platform_shell platform_fmt platform_threads)
set(RUN_FAKES fake_block_pipeline fake_macro_vars fake_cutcomp fake_alarm fake_plan_para fake_param_table
    fake_special_segments fake_lookahead fake_stream_thread fake_positioning fake_io_outputs
    fake_control_loop fake_simview fake_usb_disk fake_lang_file fake_motion_prep fake_app_main fake_eeprom)

cnc_test(NAME run_trace_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_trace_test.cpp
  MODULES ${RUN_MODULES}
  FAKES ${RUN_FAKES} virtual_clock)

cnc_test(NAME run_thread_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_thread_test.cpp
  MODULES ${RUN_MODULES}
  FAKES ${RUN_FAKES} virtual_clock)

cnc_test(NAME run_thread_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_thread_threaded_test.cpp
  MODULES ${RUN_MODULES} platform_clock
  FAKES ${RUN_FAKES}
  LABELS threaded)
