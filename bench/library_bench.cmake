# Start-up index of the builder's macro library (GcProg_IndexLibraries) for
# 1,000, 10,000 and 100,000 programs, the run pass and a lookup with it kept:
# the real scanner, parser and index, the interpreter's other neighbours
# from the test fakes (as prog_index_test links them).
add_executable(library_bench ${CMAKE_CURRENT_LIST_DIR}/library_bench.cpp)
cnc_link_objects(library_bench FAKES fake_alarm fake_lang_file fake_usb_disk fake_jumps_calls fake_executor
  fake_macro_vars fake_run_thread fake_plan_para fake_param_table)
target_include_directories(library_bench PRIVATE ${CMAKE_SOURCE_DIR})
cnc_link_modules(library_bench interp_prog_index interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts interp_parser interp_modal_groups interp_error_report
  machine_machine_state platform_paths platform_fmt platform_shell platform_files)
if(CNC_TESTS)
  add_test(NAME library_bench_small COMMAND library_bench --programs 1000,10000)
  set_tests_properties(library_bench_small PROPERTIES LABELS bench TIMEOUT 300)
endif()
