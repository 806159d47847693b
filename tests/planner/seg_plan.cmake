# Line and arc planning on the real queue; move submission, checked on copies
# of the queued nodes; and a program file run through the interpreter into
# the planner.
cnc_test(NAME planner_seg_plan_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/seg_plan_test.cpp
  MODULES planner_seg_plan planner_seg_queue planner_geometry machine_machine_state
  FAKES fake_plan_para fake_param_table fake_lookahead fake_simview fake_io_outputs fake_run_thread
        fake_scanner virtual_clock)
cnc_test(NAME planner_move_submit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/move_submit_test.cpp
  MODULES planner_move_submit planner_seg_plan planner_seg_queue planner_geometry planner_rtcp_state machine_machine_state
  FAKES fake_plan_para fake_param_table fake_lookahead fake_simview fake_io_outputs fake_run_thread fake_scanner
        fake_cutcomp fake_special_segments fake_positioning fake_axis_regs fake_rtcp_transform virtual_clock)
cnc_test(NAME planner_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp
  MODULES interp_run_thread interp_run_file interp_executor interp_jumps_calls interp_parser
    interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts
          interp_prog_index interp_modal_groups interp_error_report interp_block_state interp_offsets
          interp_lang_texts interp_block_pipeline interp_cutcomp interp_cutcomp_process interp_cutcomp_geometry
          interp_cutcomp_transitions interp_motion_prep machine_param_table machine_msg_ring machine_machine_state planner_move_submit
          planner_seg_plan planner_seg_queue planner_geometry planner_rtcp_state platform_files platform_paths
          platform_shell platform_fmt platform_threads
  FAKES fake_macro_vars fake_alarm fake_plan_para fake_special_segments fake_lookahead
        fake_stream_thread fake_positioning fake_io_outputs fake_control_loop fake_simview fake_usb_disk
        fake_lang_file fake_app_main fake_axis_regs fake_rtcp_transform virtual_clock fake_eeprom)
