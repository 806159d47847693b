# Interpreter throughput (bench/interp_bench.cpp, compiled once), in two
# programs: with the planner as a counting sink (interp_bench_sink.cpp), and
# with the real planner and a drain thread (interp_plan_bench,
# interp_bench_drain.cpp, which also measures the peak memory of a
# 1,000-line against a 1,000,000-line program). The
# interpreter, the parameter table and the planner record are real; the
# machine side (card, streaming, control loop, jog, I/O, screens, alarms)
# comes from the test fakes, the clock is the virtual one.
set(CNC_INTERP_BENCH_MODULES
    interp_run_thread interp_run_file interp_executor interp_jumps_calls interp_parser
    interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts
    interp_prog_index interp_modal_groups interp_error_report interp_block_state interp_block_pipeline
    interp_motion_prep interp_offsets interp_cutcomp interp_cutcomp_geometry interp_cutcomp_process
    interp_cutcomp_transitions interp_macro_vars interp_lang_texts
    machine_param_table machine_plan_para machine_machine_state machine_msg_ring
    planner_seg_queue planner_geometry platform_files platform_paths platform_fmt platform_shell platform_threads)
set(CNC_INTERP_PLANNER_MODULES planner_move_submit planner_seg_plan planner_lookahead planner_speed_profile
    planner_special_segments planner_run_from_line planner_rtcp_state planner_rtcp_mode planner_rtcp_transform
    planner_rtcp_arms)
set(CNC_INTERP_BENCH_FAKES virtual_clock fake_alarm fake_lang_file fake_breakpoints fake_io_outputs fake_jog
    fake_positioning fake_simview fake_usb_disk fake_stream_thread fake_control_loop fake_app_main fake_popup
    fake_main_screen fake_run_log fake_printer fake_axis_regs fake_eeprom fake_motion_device)
cnc_object(benchobj_interp_bench ${CMAKE_CURRENT_LIST_DIR}/interp_bench.cpp)

add_executable(interp_bench ${CMAKE_CURRENT_LIST_DIR}/interp_bench_sink.cpp)
cnc_link_objects(interp_bench OBJECTS benchobj_interp_bench tool_nand_table FAKES ${CNC_INTERP_BENCH_FAKES})
cnc_link_modules(interp_bench ${CNC_INTERP_BENCH_MODULES} planner_rtcp_state planner_rtcp_mode
  planner_rtcp_transform planner_rtcp_arms)

add_executable(interp_plan_bench ${CMAKE_CURRENT_LIST_DIR}/interp_bench_drain.cpp)
cnc_link_objects(interp_plan_bench OBJECTS benchobj_interp_bench tool_nand_table
  FAKES ${CNC_INTERP_BENCH_FAKES} fake_seg_history)
cnc_link_modules(interp_plan_bench ${CNC_INTERP_BENCH_MODULES} ${CNC_INTERP_PLANNER_MODULES})
# Linked as the controller is (cmake/modules.cmake): its start-up counts in
# the whole-process figures of bench/compare_peer.sh.
cnc_static_link(interp_bench)
cnc_static_link(interp_plan_bench)

if(CNC_TESTS)
  add_test(NAME interp_bench_small COMMAND interp_bench --blocks 2000)
  add_test(NAME interp_plan_bench_small COMMAND interp_plan_bench --blocks 2000)
  add_test(NAME interp_memory_small COMMAND interp_plan_bench --memory 100 2000)
  # A G81 grid without the library calls nothing: the bench must say so by
  # its exit, not print a figure for it.
  add_test(NAME interp_plan_bench_no_library COMMAND interp_plan_bench --blocks 2000 --program drill --no-library)
  set_tests_properties(interp_plan_bench_no_library PROPERTIES WILL_FAIL TRUE)
  # bench/compare_peer.sh's way, one run of a program file: it must plan
  # moves and log no error; a file without a program line is refused.
  add_test(NAME interp_plan_bench_file
    COMMAND interp_plan_bench --rounds 1 --file ${CMAKE_SOURCE_DIR}/data/nand/sample_pocket.nc)
  set_tests_properties(interp_plan_bench_file PROPERTIES
    PASS_REGULAR_EXPRESSION "sample_pocket.nc +[1-9][0-9]* blocks run [^\n]*, nodes [1-9][0-9]*: [^\n]*waits [0-9.]+ s\n")
  add_test(NAME interp_plan_bench_empty_file COMMAND interp_plan_bench --rounds 1 --file /dev/null)
  set_tests_properties(interp_plan_bench_empty_file PROPERTIES PASS_REGULAR_EXPRESSION "/dev/null: no program lines")
  set_tests_properties(interp_bench_small interp_plan_bench_small interp_memory_small interp_plan_bench_no_library
    interp_plan_bench_file interp_plan_bench_empty_file PROPERTIES LABELS bench TIMEOUT 300)
endif()
