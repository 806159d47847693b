# Modules, fakes and sources of a whole pipeline in virtual time
# (tests/support/virtual_rig): the real interpreter, planner, streaming,
# control loop, language files, label printer and serial port on the
# simulated card, driven by the lockstep clock. Breakpoints, positioning
# moves, the handwheel follow, the EEPROM, the run log and the screens are
# fakes. The rig itself is the object library testobj_virtual_rig. Only sets variables: included by the conformance test and the
# pipeline bench.
set(CNC_VIRTUAL_RIG_MODULES
    machine_alarm motion_axis_regs motion_card_segment control_control_loop machine_machine_status control_io_outputs control_jog machine_machine_state
    motion_motion_device machine_msg_ring control_panel_keys motion_param_push machine_param_table machine_plan_para
    periph_printer periph_serial motion_seg_batch motion_seg_generate motion_seg_history control_status_poll
    motion_stream_thread
    interp_block_pipeline interp_block_state interp_cutcomp interp_cutcomp_geometry interp_cutcomp_process
    interp_cutcomp_transitions interp_error_report interp_executor interp_jumps_calls interp_lang_file
    interp_lang_texts interp_listing interp_macro_vars interp_modal_groups interp_motion_prep interp_offsets
    interp_parser interp_prog_index interp_run_file interp_run_thread
    interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts
    planner_geometry planner_lookahead planner_move_submit planner_rtcp_arms planner_rtcp_mode planner_rtcp_state
    planner_rtcp_transform planner_run_from_line planner_seg_plan planner_seg_queue planner_special_segments
    planner_speed_profile
    platform_files platform_fmt platform_paths platform_shell platform_threads platform_pty_ports
    platform_sim_card platform_sim_records platform_sim_io platform_sim_spindle platform_motion_port_sim)
set(CNC_VIRTUAL_RIG_FAKES lockstep_clock fake_eeprom fake_breakpoints fake_positioning fake_jog_follow fake_popup
    fake_main_screen fake_work_list fake_simview fake_app_exit fake_app_main fake_usb_disk fake_run_log)
set(CNC_VIRTUAL_RIG_OBJECTS testobj_virtual_rig tool_nand_table)
