# Block pipeline and macro variables: the real interpreter modules around
# them, the planner, card, jog, screen and compensation neighbours as fakes.
set(PIPELINE_MODULES interp_block_pipeline interp_block_state interp_offsets interp_motion_prep
    machine_param_table machine_machine_state planner_geometry platform_files platform_paths platform_shell
    platform_clock platform_fmt)
set(PIPELINE_FAKES fake_scanner fake_parser fake_jumps_calls fake_executor fake_plan_para fake_cutcomp
    fake_move_submit fake_special_segments fake_axis_regs fake_io_outputs fake_positioning fake_prog_index
    fake_run_thread fake_eeprom)

cnc_test(NAME block_pipeline_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_pipeline_test.cpp
  MODULES ${PIPELINE_MODULES}
  FAKES ${PIPELINE_FAKES})
# The canned cycles against the shipped library's cycle file.

cnc_test(NAME macro_vars_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/macro_vars_test.cpp
  MODULES interp_macro_vars interp_block_state interp_offsets interp_motion_prep planner_rtcp_mode
          machine_param_table machine_machine_state planner_geometry platform_files platform_paths platform_shell
          platform_clock platform_fmt
  FAKES fake_scanner fake_parser fake_jumps_calls fake_executor fake_plan_para fake_cutcomp fake_special_segments
        fake_axis_regs fake_jog fake_motion_device fake_rtcp_state fake_popup fake_main_screen fake_printer
        fake_run_log fake_usb_disk fake_app_main fake_run_thread fake_prog_index fake_alarm fake_eeprom)
