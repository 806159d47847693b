# Handwheel follow, jog keys, work zeros, positioning moves, the manual-move
# worker, the key matrix scan and the lamp test, against the simulated card
# with its distance-move and panel models; control ticks are the real ones.
set(CNC_MOTION_TEST_MODULES control_jog control_jog_follow control_jog_moves control_axis_moves control_positioning
    control_manual_move control_panel_scan control_control_loop machine_machine_status control_status_poll control_panel_keys machine_msg_ring
    machine_param_table planner_seg_queue interp_lang_texts interp_listing platform_fmt platform_paths
    platform_files control_io_outputs motion_motion_device motion_axis_regs machine_machine_state platform_sim_card
    platform_motion_port_sim platform_sim_io platform_sim_spindle platform_sim_moves platform_sim_panel)
set(CNC_MOTION_TEST_FAKES virtual_clock fake_eeprom fake_plan_para fake_offsets fake_alarm fake_app_exit
    fake_breakpoints fake_main_screen fake_work_list fake_simview fake_run_thread fake_usb_disk fake_app_main
    fake_macro_vars fake_parser fake_run_log)

cnc_test(NAME jog_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/jog_test.cpp
  MODULES ${CNC_MOTION_TEST_MODULES}
  FAKES ${CNC_MOTION_TEST_FAKES})

cnc_test(NAME positioning_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/positioning_test.cpp
  MODULES ${CNC_MOTION_TEST_MODULES}
  FAKES ${CNC_MOTION_TEST_FAKES})

set(CNC_PANEL_TEST_MODULES control_panel_scan control_panel_keys control_status_poll control_io_outputs motion_motion_device
    motion_axis_regs machine_machine_state platform_sim_card platform_motion_port_sim platform_sim_io
    platform_sim_spindle platform_sim_panel)
set(CNC_PANEL_TEST_FAKES virtual_clock fake_eeprom fake_param_table fake_plan_para fake_jog fake_alarm
    fake_app_exit fake_control_loop)

cnc_test(NAME panel_scan_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_scan_test.cpp
  MODULES ${CNC_PANEL_TEST_MODULES}
  FAKES ${CNC_PANEL_TEST_FAKES})

# Virtual time: both threads' sleeps return at once, so they interleave densely.
cnc_test(NAME panel_scan_threaded_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel_scan_threaded_test.cpp
  MODULES ${CNC_PANEL_TEST_MODULES}
  FAKES ${CNC_PANEL_TEST_FAKES}
  LABELS threaded)

# Whole program runs with the real positioning moves and the manual-move
# worker (tests/support/run_harness, real threads and time: the one
# real-time run of the whole pipeline); breakpoints, the EEPROM and the
# screens are recording fakes.
set(CNC_MOTION_RUN_MODULES
    machine_alarm motion_axis_regs motion_card_segment control_control_loop machine_machine_status control_io_outputs control_jog control_jog_follow
    control_jog_moves control_axis_moves control_positioning control_manual_move machine_machine_state motion_motion_device
    machine_msg_ring control_panel_keys motion_param_push machine_param_table machine_plan_para motion_seg_batch
    motion_seg_generate motion_seg_history control_status_poll motion_stream_thread
    interp_block_pipeline interp_block_state interp_cutcomp interp_cutcomp_geometry interp_cutcomp_process
    interp_cutcomp_transitions interp_error_report interp_executor interp_jumps_calls interp_lang_texts
    interp_listing interp_macro_vars interp_modal_groups interp_motion_prep interp_offsets interp_parser
    interp_prog_index interp_run_file interp_run_thread interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts
    planner_geometry planner_lookahead planner_move_submit planner_rtcp_arms planner_rtcp_mode planner_rtcp_state
    planner_rtcp_transform planner_run_from_line planner_seg_plan planner_seg_queue planner_special_segments
    planner_speed_profile
    platform_clock platform_files platform_fmt platform_paths platform_shell platform_threads platform_sim_card
    platform_sim_records platform_sim_io platform_sim_spindle platform_sim_moves platform_motion_port_sim)
set(CNC_MOTION_RUN_FAKES fake_eeprom fake_breakpoints fake_popup fake_main_screen fake_work_list fake_simview
    fake_app_exit fake_app_main fake_usb_disk fake_run_log fake_lang_file fake_printer)

cnc_test(NAME motion_run_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/motion_run_test.cpp
  OBJECTS testobj_run_harness testobj_harness_realtime tool_nand_table
  MODULES ${CNC_MOTION_RUN_MODULES}
  FAKES ${CNC_MOTION_RUN_FAKES}
  LABELS threaded)
