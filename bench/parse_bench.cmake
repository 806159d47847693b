# Lines per second of the G-code scanner and parser (index and execute pass)
# over a generated program. The parameter table, planner record, USB word and
# run words come from the test fakes; the parser's other neighbours are no-op
# stand-ins inside the program.
add_executable(parse_bench ${CMAKE_CURRENT_LIST_DIR}/parse_bench.cpp)
cnc_link_objects(parse_bench FAKES fake_plan_para fake_param_table fake_usb_disk fake_run_thread)
target_include_directories(parse_bench PRIVATE ${CMAKE_SOURCE_DIR})
cnc_link_modules(parse_bench platform_files platform_shell interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts interp_parser interp_modal_groups interp_error_report
  machine_machine_state platform_paths platform_fmt)
if(CNC_TESTS)
  add_test(NAME parse_bench_small COMMAND parse_bench --lines 2000)
  set_tests_properties(parse_bench_small PROPERTIES LABELS bench TIMEOUT 300)
endif()
