# Look-ahead, junction speeds and special segments over the real queue, speed
# profiles, move submission and line planning; the run thread's words, the
# scanner, pop-ups, breakpoints, jog, outputs and streaming are recording
# fakes.
set(LOOKAHEAD_MODULES planner_lookahead planner_run_from_line planner_special_segments planner_speed_profile
    planner_seg_queue planner_geometry planner_move_submit planner_seg_plan planner_rtcp_state machine_machine_state
    machine_msg_ring interp_lang_texts platform_fmt)
set(LOOKAHEAD_FAKES fake_plan_para fake_param_table virtual_clock fake_run_thread fake_scanner fake_block_state
    fake_macro_vars fake_popup fake_breakpoints fake_io_outputs fake_jog fake_positioning fake_seg_history
    fake_stream_thread fake_app_main fake_parser fake_simview fake_cutcomp fake_axis_regs fake_rtcp_transform
    fake_block_pipeline fake_alarm)

cnc_test(NAME planner_lookahead_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookahead_test.cpp
  OBJECTS testobj_plan_programs
  MODULES ${LOOKAHEAD_MODULES}
  FAKES ${LOOKAHEAD_FAKES} fake_eeprom)

cnc_test(NAME planner_special_segments_test
  BUNDLE lookahead_threaded_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/special_segments_test.cpp
  MODULES ${LOOKAHEAD_MODULES}
  FAKES ${LOOKAHEAD_FAKES}
  LABELS threaded)

cnc_test(NAME planner_lookahead_threaded_test
  BUNDLE lookahead_threaded_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookahead_threaded_test.cpp
  MODULES ${LOOKAHEAD_MODULES}
  FAKES ${LOOKAHEAD_FAKES}
  LABELS threaded)
