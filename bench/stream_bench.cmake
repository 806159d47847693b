# Card records generated per second against the one record per period the
# card needs. The planner record, the parameter table, the alarm reporter and
# the clock are the test fakes (the clock virtual, so FIFO waits cost nothing).
add_executable(stream_bench ${CMAKE_CURRENT_LIST_DIR}/stream_bench.cpp)
cnc_link_objects(stream_bench FAKES fake_plan_para fake_param_table virtual_clock fake_eeprom fake_jog fake_alarm
  fake_run_thread)
cnc_link_modules(stream_bench motion_seg_generate motion_seg_batch motion_seg_history motion_card_segment
  planner_seg_queue planner_speed_profile planner_geometry interp_error_report motion_motion_device
  motion_axis_regs machine_machine_state platform_sim_card platform_sim_records platform_motion_port_sim
  platform_paths platform_shell platform_fmt)
if(CNC_TESTS)
  add_test(NAME stream_bench_small COMMAND stream_bench --small)
  set_tests_properties(stream_bench_small PROPERTIES LABELS bench TIMEOUT 300)
endif()
