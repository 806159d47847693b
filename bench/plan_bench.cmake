# Planner throughput over a raster and an arc program, through move
# submission, line and arc planning, look-ahead and speed profiles, with a
# drain thread for streaming and the control loop. The planner record, the
# parameter table and the planner's neighbours outside subsystem 3 come from
# the test fakes; the clock is the virtual one (waits only yield).
set(PLAN_BENCH_FAKES fake_plan_para fake_param_table virtual_clock fake_run_thread fake_scanner fake_block_state
    fake_macro_vars fake_parser fake_popup fake_breakpoints fake_io_outputs fake_jog fake_positioning
    fake_seg_history fake_stream_thread fake_app_main fake_simview fake_cutcomp fake_axis_regs fake_rtcp_transform fake_block_pipeline
    fake_alarm)
add_executable(plan_bench ${CMAKE_CURRENT_LIST_DIR}/plan_bench.cpp)
cnc_link_objects(plan_bench OBJECTS testobj_plan_programs FAKES ${PLAN_BENCH_FAKES})
cnc_link_modules(plan_bench planner_move_submit planner_seg_plan planner_lookahead planner_run_from_line
  planner_special_segments planner_speed_profile planner_seg_queue planner_geometry planner_rtcp_state
  machine_machine_state machine_msg_ring interp_lang_texts platform_fmt)
if(CNC_TESTS)
  add_test(NAME plan_bench_smoke COMMAND plan_bench 1000)
  set_tests_properties(plan_bench_smoke PROPERTIES LABELS bench TIMEOUT 300)
endif()
