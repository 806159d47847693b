# Cost of one status poll and one control tick against the simulated card.
# The neighbours the control loop calls come from the test fakes.
set(CNC_CONTROL_BENCH_FAKES fake_eeprom fake_param_table fake_plan_para fake_jog fake_alarm fake_app_exit
    fake_breakpoints fake_main_screen fake_work_list fake_simview fake_run_thread fake_usb_disk fake_app_main
    fake_macro_vars fake_parser fake_run_log)
add_executable(control_bench ${CMAKE_CURRENT_LIST_DIR}/control_bench.cpp)
cnc_link_objects(control_bench FAKES ${CNC_CONTROL_BENCH_FAKES})
cnc_link_modules(control_bench platform_files platform_shell control_control_loop machine_machine_status control_status_poll control_panel_keys control_io_outputs motion_motion_device
  motion_axis_regs machine_machine_state machine_msg_ring planner_seg_queue interp_lang_texts interp_listing platform_fmt
  platform_paths platform_clock platform_sim_card platform_motion_port_sim platform_sim_io platform_sim_spindle)
if(CNC_TESTS)
  add_test(NAME control_bench_small COMMAND control_bench --small)
  set_tests_properties(control_bench_small PROPERTIES LABELS bench TIMEOUT 300)
endif()
