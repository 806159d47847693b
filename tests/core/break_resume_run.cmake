# Pause, power failure and resume end to end: the run harness in virtual time
# (the lockstep clock) with the real breakpoints, EEPROM, run bookkeeping and
# positioning moves; screens, USB and the work list stay recording fakes.
set(CNC_BREAK_RUN_MODULES
    machine_alarm motion_axis_regs motion_card_segment control_control_loop machine_machine_status control_io_outputs control_jog control_jog_follow
    control_jog_moves control_axis_moves control_positioning control_manual_move machine_machine_state motion_motion_device
    machine_msg_ring control_panel_keys motion_param_push machine_param_table machine_plan_para motion_seg_batch
    motion_seg_generate motion_seg_history control_status_poll motion_stream_thread machine_eeprom machine_eeprom_image
    machine_run_log interp_breakpoints interp_break_resume
    interp_block_pipeline interp_block_state interp_cutcomp interp_cutcomp_geometry interp_cutcomp_process
    interp_cutcomp_transitions interp_error_report interp_executor interp_jumps_calls interp_lang_texts
    interp_listing interp_macro_vars interp_modal_groups interp_motion_prep interp_offsets interp_parser
    interp_prog_index interp_run_file interp_run_thread interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts
    planner_geometry planner_lookahead planner_move_submit planner_rtcp_arms planner_rtcp_mode planner_rtcp_state
    planner_rtcp_transform planner_run_from_line planner_seg_plan planner_seg_queue planner_special_segments
    planner_speed_profile
    platform_files platform_fmt platform_paths platform_shell platform_threads platform_sim_card
    platform_sim_records platform_sim_io platform_sim_spindle platform_sim_moves platform_motion_port_sim
    platform_storage_devices)
set(CNC_BREAK_RUN_FAKES lockstep_clock fake_popup fake_main_screen fake_work_list fake_simview fake_app_exit fake_app_main
    fake_usb_disk fake_lang_file fake_printer fake_softkeys fake_factory_passwords)

cnc_test(NAME break_resume_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/break_resume_run_test.cpp
  OBJECTS testobj_run_harness testobj_harness_lockstep tool_nand_table
  MODULES ${CNC_BREAK_RUN_MODULES}
  FAKES ${CNC_BREAK_RUN_FAKES}
  LABELS threaded)

cnc_test(NAME rt_sync_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rt_sync_test.cpp
  OBJECTS testobj_run_harness testobj_harness_lockstep tool_nand_table
  MODULES ${CNC_BREAK_RUN_MODULES}
  FAKES ${CNC_BREAK_RUN_FAKES}
  LABELS threaded)
