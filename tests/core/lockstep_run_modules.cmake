# The modules and fakes of the lockstep rig's end-to-end runs (power failures
# swept across a run, a run's end against the card's motion): the real
# machine core, interpreter, planner and simulated card in virtual time;
# screens, USB and the work list stay recording fakes. Each user includes
# this file; the guard keeps one definition.
include_guard(GLOBAL)
set(CNC_LOCKSTEP_RUN_MODULES
    machine_alarm motion_axis_regs motion_card_segment control_control_loop machine_machine_status control_io_outputs control_jog control_jog_follow
    control_jog_moves control_axis_moves control_positioning control_manual_move machine_machine_state motion_motion_device
    machine_msg_ring control_panel_keys motion_param_push machine_param_table machine_plan_para motion_seg_batch
    motion_seg_generate motion_seg_history control_status_poll motion_stream_thread machine_eeprom machine_eeprom_image
    machine_run_log interp_breakpoints interp_break_resume
    interp_block_pipeline interp_block_state interp_cutcomp interp_cutcomp_geometry interp_cutcomp_process
    interp_cutcomp_transitions interp_error_report interp_executor interp_jumps_calls interp_lang_file interp_lang_texts
    interp_listing interp_macro_vars interp_modal_groups interp_motion_prep interp_offsets interp_parser
    interp_prog_index interp_run_file interp_run_thread interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts
    planner_geometry planner_lookahead planner_move_submit planner_rtcp_arms planner_rtcp_mode planner_rtcp_state
    planner_rtcp_transform planner_run_from_line planner_seg_plan planner_seg_queue planner_special_segments
    planner_speed_profile
    periph_printer periph_serial
    platform_files platform_fmt platform_paths platform_shell platform_threads platform_pty_ports platform_sim_card
    platform_sim_records platform_sim_io platform_sim_spindle platform_sim_moves platform_motion_port_sim
    platform_storage_devices)
set(CNC_LOCKSTEP_RUN_FAKES lockstep_clock fake_popup fake_main_screen fake_work_list fake_simview fake_app_exit
    fake_app_main fake_usb_disk fake_softkeys fake_factory_passwords)

# One end-to-end run test on the lockstep rig, in the rig tests' shared
# program.
function(cnc_lockstep_run_test name source)
  cnc_test(NAME ${name}
    BUNDLE virtual_rig_tests
    SOURCES ${source}
    OBJECTS testobj_virtual_rig tool_nand_table
    MODULES ${CNC_LOCKSTEP_RUN_MODULES}
    FAKES ${CNC_LOCKSTEP_RUN_FAKES}
    LABELS threaded)
endfunction()
