set(BLOCK_STATE_MODULES interp_block_state interp_offsets interp_motion_prep interp_cutcomp
    machine_param_table machine_machine_state planner_geometry platform_files platform_paths platform_shell
    platform_clock)
set(BLOCK_STATE_FAKES fake_scanner fake_parser fake_jumps_calls fake_executor fake_plan_para)

cnc_test(NAME block_state_test
  BUNDLE block_state_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_state_test.cpp
  MODULES ${BLOCK_STATE_MODULES}
  FAKES ${BLOCK_STATE_FAKES})

cnc_test(NAME offsets_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/offsets_test.cpp
  MODULES ${BLOCK_STATE_MODULES}
  FAKES ${BLOCK_STATE_FAKES} fake_eeprom
  LABELS threaded)

cnc_test(NAME motion_prep_test
  BUNDLE block_state_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/motion_prep_test.cpp
  MODULES ${BLOCK_STATE_MODULES}
  FAKES ${BLOCK_STATE_FAKES})
