# Interpreter throughput (bench/interp_bench.cpp), built twice: with the
# planner as a counting sink inside the program (interp_bench), and with the
# real planner and a drain thread (interp_plan_bench, which also measures the
# peak memory of a 1,000-line against a 1,000,000-line program). The
# interpreter, the parameter table and the planner record are real; the
# machine side (card, streaming, control loop, jog, I/O, screens, alarms)
# comes from the test fakes, the clock is the virtual one.
set(CNC_INTERP_BENCH_MODULES
    interp_run_thread interp_run_file interp_executor interp_jumps_calls interp_parser interp_scanner
    interp_prog_index interp_modal_groups interp_error_report interp_block_state interp_block_pipeline
    interp_motion_prep interp_offsets interp_cutcomp interp_cutcomp_geometry interp_cutcomp_process
    interp_cutcomp_transitions interp_macro_vars interp_lang_texts
    machine_param_table machine_plan_para machine_machine_state machine_msg_ring
    planner_seg_queue planner_geometry platform_files platform_paths platform_fmt platform_shell platform_threads)
set(CNC_INTERP_PLANNER_FAKE_SRCS ${CMAKE_SOURCE_DIR}/tests/fakes/fake_seg_history.cpp)
set(CNC_INTERP_PLANNER_MODULES planner_move_submit planner_seg_plan planner_lookahead planner_speed_profile
    planner_special_segments planner_run_from_line planner_rtcp_state planner_rtcp_mode planner_rtcp_transform
    planner_rtcp_arms)
set(CNC_INTERP_BENCH_FAKES virtual_clock fake_alarm fake_lang_file fake_breakpoints fake_io_outputs fake_jog
    fake_positioning fake_simview fake_usb_disk fake_stream_thread fake_control_loop fake_app_main fake_popup
    fake_main_screen fake_run_log fake_printer fake_axis_regs fake_param_screen fake_eeprom fake_motion_device)
set(CNC_INTERP_BENCH_SRCS ${CMAKE_CURRENT_LIST_DIR}/interp_bench.cpp ${CMAKE_SOURCE_DIR}/tools/nand_table.cpp)
foreach(f ${CNC_INTERP_BENCH_FAKES})
  list(APPEND CNC_INTERP_BENCH_SRCS ${CMAKE_SOURCE_DIR}/tests/fakes/${f}.cpp)
endforeach()

add_executable(interp_bench ${CNC_INTERP_BENCH_SRCS})
target_compile_definitions(interp_bench PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
cnc_link_modules(interp_bench ${CNC_INTERP_BENCH_MODULES} planner_rtcp_state planner_rtcp_mode
  planner_rtcp_transform planner_rtcp_arms)

add_executable(interp_plan_bench ${CNC_INTERP_BENCH_SRCS} ${CNC_INTERP_PLANNER_FAKE_SRCS})
target_compile_definitions(interp_plan_bench PRIVATE CNC_SOURCE_DIR="${CMAKE_SOURCE_DIR}" INTERP_BENCH_WITH_PLANNER=1)
cnc_link_modules(interp_plan_bench ${CNC_INTERP_BENCH_MODULES} ${CNC_INTERP_PLANNER_MODULES})

if(CNC_TESTS)
  add_test(NAME interp_bench_small COMMAND interp_bench --blocks 2000)
  add_test(NAME interp_plan_bench_small COMMAND interp_plan_bench --blocks 2000)
  add_test(NAME interp_memory_small COMMAND interp_plan_bench --memory 100 2000)
  set_tests_properties(interp_bench_small interp_plan_bench_small interp_memory_small PROPERTIES LABELS bench TIMEOUT 300)
endif()
