# The G-code fuzz target: replayed over the seed corpus, the program corpus
# and every saved crash input as an ordinary test; with CNC_FUZZ=ON (clang)
# also built as a libFuzzer executable (see fuzz/README.md).
set(GCODE_FUZZ_MODULES platform_files interp_scanner interp_plain_blocks interp_remembered_blocks
    interp_kept_texts interp_parser interp_modal_groups interp_error_report
    machine_machine_state platform_paths platform_fmt platform_shell)
set(GCODE_FUZZ_FAKES fake_alarm fake_lang_file fake_usb_disk fake_prog_index fake_jumps_calls
    fake_executor fake_macro_vars fake_run_thread fake_plan_para fake_param_table)
cnc_object(gcode_fuzz_target ${CMAKE_SOURCE_DIR}/fuzz/gcode_fuzz_target.cpp)

add_executable(gcode_fuzz_replay ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
cnc_link_objects(gcode_fuzz_replay OBJECTS gcode_fuzz_target FAKES ${GCODE_FUZZ_FAKES})
cnc_link_modules(gcode_fuzz_replay ${GCODE_FUZZ_MODULES})
add_test(NAME gcode_fuzz_replay COMMAND gcode_fuzz_replay ${CMAKE_SOURCE_DIR}/fuzz/corpus
         ${CMAKE_SOURCE_DIR}/fuzz/crashes ${CMAKE_SOURCE_DIR}/tests/programs ${CMAKE_SOURCE_DIR}/data/nand)
set_tests_properties(gcode_fuzz_replay PROPERTIES LABELS "unit;fuzz" TIMEOUT 600)

if(CNC_FUZZ)
  add_executable(gcode_fuzz $<TARGET_OBJECTS:gcode_fuzz_target>)
  cnc_link_objects(gcode_fuzz FAKES ${GCODE_FUZZ_FAKES})
  target_link_options(gcode_fuzz PRIVATE -fsanitize=fuzzer)
  cnc_link_modules(gcode_fuzz ${GCODE_FUZZ_MODULES})
endif()
