# Cutter radius compensation: geometry and transitions on their own; the
# state machine with the ring push of motion preparation and the recording
# move-submission fake; a whole program through the block pipeline.
cnc_test(NAME cutcomp_geometry_test
  BUNDLE core_plain_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cutcomp_geometry_test.cpp
  MODULES interp_cutcomp_geometry interp_cutcomp_transitions)

set(CUTCOMP_MODULES interp_cutcomp interp_cutcomp_process interp_cutcomp_geometry interp_cutcomp_transitions
    interp_motion_prep interp_offsets interp_block_state machine_param_table machine_machine_state planner_geometry
    platform_files platform_paths platform_shell platform_clock)

cnc_test(NAME cutcomp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cutcomp_test.cpp
  MODULES ${CUTCOMP_MODULES}
  FAKES fake_scanner fake_parser fake_jumps_calls fake_executor fake_plan_para fake_move_submit)

cnc_test(NAME cutcomp_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cutcomp_program_test.cpp
  MODULES interp_block_pipeline ${CUTCOMP_MODULES} platform_fmt
  FAKES fake_scanner fake_parser fake_jumps_calls fake_executor fake_plan_para fake_move_submit
        fake_special_segments fake_axis_regs fake_io_outputs fake_positioning fake_prog_index fake_run_thread
        fake_eeprom)
